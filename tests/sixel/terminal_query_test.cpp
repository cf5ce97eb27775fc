#include "platform/terminal/terminal_query.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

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
};

TEST(TerminalQueryTest, AsksAllInOneWriteTheAttributesLastAndReadsAnAnswerInPieces) {
  Pty P;
  std::thread Terminal([&] {
    EXPECT_EQ(P.Questions(), "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[14t\x1b[c");
    P.Answer("\x1b_Gi=31;OK\x1b\\\x1b[4;600;900t\x1b[?62;");
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    P.Answer("4c");
  });
  const TerminalReply Reply = QueryTerminal(P.Program, {.Graphics = true, .PixelSize = true});
  Terminal.join();
  EXPECT_TRUE(Reply.Answered);
  EXPECT_TRUE(Reply.KittyGraphics);
  EXPECT_TRUE(Reply.Sixel);
  EXPECT_EQ(Reply.Keystrokes, 0);
  EXPECT_EQ(Reply.Width, 900);
  EXPECT_EQ(Reply.Height, 600);
}

TEST(TerminalQueryTest, StopsAtTheAttributesAndCountsWhatWasTypedWithThem) {
  Pty P;
  P.Answer("a\x1b[?1;2cbc");
  const TerminalReply Reply = QueryTerminal(P.Program, {});
  EXPECT_EQ(P.Questions(), "\x1b[c");
  EXPECT_TRUE(Reply.Answered);
  EXPECT_FALSE(Reply.Sixel);
  EXPECT_EQ(Reply.Keystrokes, 3);
}

TEST(TerminalQueryTest, GivesUpOnASilentTerminal) {
  Pty P;
  P.Answer("x");
  const TerminalReply Reply = QueryTerminal(P.Program, {});
  EXPECT_FALSE(Reply.Answered);
  EXPECT_EQ(Reply.Keystrokes, 1);
}

} // namespace
