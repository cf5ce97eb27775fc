#include "platform/terminal/terminal_query.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <poll.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A pseudo-terminal: the program's side in raw mode, the test acting as the terminal.
struct Pty {
  int Terminal = -1, Program = -1;
  Pty() {
    termios Raw{};
    cfmakeraw(&Raw);
    EXPECT_EQ(openpty(&Terminal, &Program, nullptr, &Raw, nullptr), 0);
  }
  ~Pty() {
    close(Terminal);
    close(Program);
  }
  std::string Questions() const {
    char Bytes[64];
    const ssize_t Read = read(Terminal, Bytes, sizeof Bytes);
    return Read > 0 ? std::string(Bytes, static_cast<size_t>(Read)) : "";
  }
  void Answer(const std::string &Text) const {
    ASSERT_EQ(write(Terminal, Text.data(), Text.size()), static_cast<ssize_t>(Text.size()));
  }
  // What is left in the program's input queue, for the next reader.
  std::string Left() const {
    std::string Out;
    char Byte;
    for (pollfd Watch{Program, POLLIN, 0}; poll(&Watch, 1, 50) > 0 && read(Program, &Byte, 1) == 1;)
      Out += Byte;
    return Out;
  }
};

TEST(TerminalQueryTest, AsksAllInOneWriteTheAttributesLastAndReadsAnAnswerInPieces) {
  Pty P;
  std::thread Terminal([&] {
    EXPECT_EQ(P.Questions(), "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[14t\x1b[c");
    P.Answer("\x1b_Gi=31;OK\x1b\\\x1b[4;600;900t\x1b[?62;");
    std::this_thread::sleep_for(30ms);
    P.Answer("4c");
  });
  TerminalAnswers A;
  AskTerminal(A, P.Program, {.Graphics = true, .PixelSize = true});
  AwaitAnswers(A, P.Program, QueryTimeoutMs);
  Terminal.join();
  EXPECT_EQ(A.Awaited, 0);
  EXPECT_TRUE(A.KittyGraphics);
  EXPECT_TRUE(A.Sixel);
  EXPECT_EQ(A.Keystrokes, 0);
  EXPECT_EQ(A.Width, 900);
  EXPECT_EQ(A.Height, 600);
}

// The wait ends when the answer arrives, not when its time is up: measured from the answer's
// write, the least of a few tries (a loaded machine delays some) is well inside the wait.
TEST(TerminalQueryTest, TheWaitEndsAtTheAnswer) {
  auto Least = Clock::duration::max();
  for (int Try = 0; Try < 5; ++Try) {
    Pty P;
    Clock::time_point Answered;
    std::thread Terminal([&] {
      P.Questions();
      std::this_thread::sleep_for(20ms);
      Answered = Clock::now();
      P.Answer("\x1b[?62;4c");
    });
    TerminalAnswers A;
    AskTerminal(A, P.Program, {});
    AwaitAnswers(A, P.Program, QueryTimeoutMs);
    const Clock::time_point Done = Clock::now();
    Terminal.join();
    ASSERT_TRUE(A.Sixel);
    Least = std::min(Least, Done - Answered);
  }
  EXPECT_LT(Least, std::chrono::milliseconds(QueryTimeoutMs) / 4);
}

// Reading stops at the end of the answers: a key typed before them is read with them, the keys
// typed after them stay queued (of more bytes than an answer has, the first is read as a key).
TEST(TerminalQueryTest, LeavesWhatWasTypedAfterTheAnswerQueued) {
  const struct {
    std::string After;
    int Keystrokes;
    std::string Left;
  } Cases[] = {{"bc", 1, "bc"}, {"bcdef", 2, "cdef"}};
  for (const auto &C : Cases) {
    Pty P;
    P.Answer("a\x1b[?1;2c" + C.After);
    TerminalAnswers A;
    AskTerminal(A, P.Program, {});
    AwaitAnswers(A, P.Program, QueryTimeoutMs);
    EXPECT_EQ(P.Questions(), "\x1b[c");
    EXPECT_EQ(A.Awaited, 0);
    EXPECT_FALSE(A.Sixel);
    ReadAnswers(A, P.Program);
    EXPECT_EQ(A.Keystrokes, C.Keystrokes) << C.After;
    EXPECT_EQ(P.Left(), C.Left) << C.After;
  }
}

// Answers later than the wait, sent twice, out of order, cut, 8-bit or a VT52's are all taken
// off the queue as they come, and only the keys typed after them stay.
TEST(TerminalQueryTest, TakesEveryFormOfAnswerWhenItComes) {
  struct Case {
    const char *Name;
    std::string First, Then; // before and after the wait has given up
    bool Sixel;
  };
  const Case Cases[] = {
      {"late", "", "\x1b[?62;4c", true},
      {"sent twice", "\x1b[?62;4c", "\x1b[?62;4c", true},
      {"twice in one piece", "\x1b[?62;4c\x1b[?62;4c", "", true},
      {"kitty's OK after the attributes", "\x1b[?62;c", "\x1b_Gi=31;OK\x1b\\", false},
      {"cut", "\x1b[?62", ";4c", true},
      {"cut in the introducer", "\x1b", "[?62;4c", true},
      {"eight-bit", "\x9b?62;4c", "", true},
      {"eight-bit, with the size", "\x9b\x34;480;640t", "\x9b?64;4c", true},
      {"a VT52", "", "\x1b/Z", false},
      {"a VT50", "", "\x1b/A", false},
      {"a VT52 sent twice", "\x1b/Z", "\x1b/Z", false},
      {"a VT50 sent twice", "\x1b/A", "\x1b/A", false},
      {"a VT52 twice in one piece", "\x1b/K\x1b/K", "", false},
  };
  for (const Case &C : Cases) {
    Pty P;
    TerminalAnswers A;
    AskTerminal(A, P.Program, {.Graphics = true});
    P.Questions();
    if (!C.First.empty())
      P.Answer(C.First);
    AwaitAnswers(A, P.Program, 50);
    if (!C.Then.empty())
      P.Answer(C.Then);
    std::this_thread::sleep_for(20ms);
    ReadAnswers(A, P.Program);
    EXPECT_EQ(A.Awaited, 0) << C.Name;
    EXPECT_EQ(A.Sixel, C.Sixel) << C.Name;
    EXPECT_FALSE(A.KittyGraphics) << C.Name;
    EXPECT_EQ(A.Keystrokes, 0) << C.Name;
    EXPECT_FALSE(InAnswer(A.Parser)) << C.Name;
    P.Answer("q");
    ReadAnswers(A, P.Program);
    EXPECT_EQ(P.Left(), "q") << C.Name;
  }
}

// An Escape key typed while the answer is awaited stays undecided while it may begin the
// answer; the answer's own ESC then shows it to be a key.
TEST(TerminalQueryTest, EscapeKeyBeforeALateAnswerIsAKey) {
  Pty P;
  TerminalAnswers A;
  AskTerminal(A, P.Program, {});
  P.Questions();
  P.Answer("\x1b");
  AwaitAnswers(A, P.Program, 50);
  EXPECT_EQ(A.Keystrokes, 0) << "undecided";
  P.Answer("\x1b[?62;4c");
  AwaitAnswers(A, P.Program, QueryTimeoutMs);
  EXPECT_EQ(A.Keystrokes, 1);
  EXPECT_TRUE(A.Sixel);
}

// An Escape key with nothing after it, while an answer is still awaited, is a key once the gap
// an answer's bytes may leave has passed.
TEST(TerminalQueryTest, EscapeKeyThatNothingFollowsIsAKeyAfterTheGap) {
  Pty P;
  TerminalAnswers A;
  AskTerminal(A, P.Program, {});
  P.Questions();
  P.Answer("\x1b");
  AwaitAnswers(A, P.Program, 50);
  EXPECT_EQ(A.Keystrokes, 0) << "undecided";
  A.LastByteAt -= AnswerGapMs; // its byte came that long ago
  ReadAnswers(A, P.Program);
  EXPECT_EQ(A.Keystrokes, 1);
}

// An answer sent twice, the second cut in two: the wait takes it to its end, so that none of it
// is left for the shell.
TEST(TerminalQueryTest, TheWaitTakesAnAnswerBegunToItsEnd) {
  Pty P;
  std::thread Terminal([&] {
    P.Questions();
    P.Answer("\x1b[?62;4c\x1b[?62;");
    std::this_thread::sleep_for(30ms);
    P.Answer("4c");
  });
  TerminalAnswers A;
  AskTerminal(A, P.Program, {});
  AwaitAnswers(A, P.Program, 2000);
  Terminal.join();
  EXPECT_TRUE(A.Sixel);
  EXPECT_EQ(A.Keystrokes, 0);
  EXPECT_EQ(P.Left(), "");
}

// A terminal that never answers: after the patience the input queue is the keys' alone.
TEST(TerminalQueryTest, SilentTerminalStopsBeingListenedTo) {
  Pty P;
  TerminalAnswers A;
  AskTerminal(A, P.Program, {});
  EXPECT_TRUE(Listening(A));
  A.AskedAt -= AnswerPatienceMs; // asked that long ago
  EXPECT_FALSE(Listening(A));
  P.Answer("x");
  ReadAnswers(A, P.Program);
  EXPECT_EQ(A.Keystrokes, 0);
  EXPECT_EQ(P.Left(), "x");
}

} // namespace
