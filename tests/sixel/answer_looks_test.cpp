// The terminal display across the frame loop's looks for a key, in a pseudo-terminal that the
// test plays: an answer that comes only after a look has found nothing is still an answer (it
// brings the image and is no keystroke at the next look), and a key typed after it is one, left
// queued for the shell. The display runs in a child whose controlling terminal is the
// pseudo-terminal; its pauses are short, since the reader's state, not the time, is the subject.
#include "platform/console/posix/controlling_terminal.h"
#include "platform/graph/display_adapter.h"
#include "platform/graph/graph.h"
#include "platform/terminal/terminal_display.h"
#include "tests/support/terminal_child.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Blocks until the parent writes a byte on Fd, answering the display's events meanwhile.
void PauseUntilTold(int Fd) {
  pollfd Told{Fd, POLLIN, 0};
  while (poll(&Told, 1, 0) == 0)
    TerminalDisplay.Wait(20);
  char Byte;
  if (read(Fd, &Byte, 1) != 1)
    _exit(3);
}

// The child's part: the display opened, presented, paused and looked at for a key, as the
// frame loop does, with each look's result written on Results as '0' or '1'.
[[noreturn]] void PlayFrameLoop(int Told, int Results) {
  SetTerminalEnvironment();
  static const DisplayAdapter *const Terminal[] = {&TerminalDisplay};
  SetDetectionOrder(Terminal);
  int16_t Driver = DetectDisplay, Mode = 0;
  InitGraph(Driver, Mode, "");
  if (ActiveDisplay() != &TerminalDisplay)
    _exit(2);
  const auto Look = [&] {
    const char Result = TerminalDisplay.KeyWaiting() ? '1' : '0';
    if (write(Results, &Result, 1) != 1)
      _exit(3);
  };
  TerminalDisplay.Present();
  TerminalDisplay.Wait(100);
  Look(); // the first pause is over: nothing typed, the answer not come yet
  PauseUntilTold(Told);
  Look(); // the answer came during the second pause
  PauseUntilTold(Told);
  Look(); // a key was typed during the third
  CloseGraph();
  const char Left = static_cast<char>('0' + TerminalPendingInput());
  if (write(Results, &Left, 1) != 1)
    _exit(3);
  _exit(0);
}

struct FrameLoopChild {
  int Terminal = -1, Told = -1, Results = -1;
  pid_t Pid = -1;
  std::string Output;

  FrameLoopChild() {
    int ToChild[2], FromChild[2];
    if (pipe(ToChild) != 0 || pipe(FromChild) != 0)
      return;
    winsize Size = Pixels(80, 30, 640, 480);
    Pid = forkpty(&Terminal, nullptr, nullptr, &Size);
    if (Pid == 0) {
      close(ToChild[1]);
      close(FromChild[0]);
      PlayFrameLoop(ToChild[0], FromChild[1]);
    }
    close(ToChild[0]);
    close(FromChild[1]);
    Told = ToChild[1];
    Results = FromChild[0];
  }
  ~FrameLoopChild() {
    if (Pid > 0) {
      kill(Pid, SIGKILL);
      waitpid(Pid, nullptr, 0);
    }
    close(Terminal);
    close(Told);
    close(Results);
  }

  // Reads the terminal until its output holds What after From, or, when What is empty, until
  // the child reports; returns the report, or "" once What is there. "timeout" after 10 s.
  std::string ReadUntil(const std::string &What, size_t From = 0) {
    for (int Waited = 0; Waited < 10000; Waited += 50) {
      if (!What.empty() && Output.find(What, From) != std::string::npos)
        return "";
      pollfd Watch[] = {{Terminal, POLLIN, 0}, {Results, POLLIN, 0}};
      if (poll(Watch, 2, 50) < 0)
        return "poll failed";
      if (Watch[0].revents & POLLIN) {
        char Bytes[65536];
        const ssize_t Read = read(Terminal, Bytes, sizeof Bytes);
        if (Read > 0)
          Output.append(Bytes, static_cast<size_t>(Read));
      }
      if (What.empty() && (Watch[1].revents & (POLLIN | POLLHUP))) {
        char Result;
        return read(Results, &Result, 1) == 1 ? std::string(1, Result) : "child ended";
      }
    }
    return "timeout";
  }
  // Waits until the key typed last is in the child's input queue, unread.
  bool KeyQueued() {
    for (int Waited = 0; Waited < 10000; Waited += 20) {
      if (QueuedInput(Terminal) > 0)
        return true;
      poll(nullptr, 0, 20);
    }
    return false;
  }
  void Tell() { ASSERT_EQ(write(Told, "!", 1), 1); }
  void Type(const std::string &Bytes) {
    ASSERT_EQ(write(Terminal, Bytes.data(), Bytes.size()), static_cast<ssize_t>(Bytes.size()));
  }
};

TEST(AnswerAcrossLooks, AnAnswerAfterAnEmptyLookIsNoKeyAndTheKeyAfterItIsLeftQueued) {
  FrameLoopChild Child;
  ASSERT_GT(Child.Pid, 0);
  ASSERT_EQ(Child.ReadUntil("\x1b[c"), "") << "the attributes never asked";
  EXPECT_EQ(Child.ReadUntil(""), "0") << "first look";

  const size_t Answered = Child.Output.size();
  Child.Type("\x1b[?62;4c");
  EXPECT_EQ(Child.ReadUntil("\x1bP", Answered), "") << "no sixel image after the late answer";
  Child.Tell();
  EXPECT_EQ(Child.ReadUntil(""), "0") << "the late answer taken for a key";

  Child.Type("q");
  ASSERT_TRUE(Child.KeyQueued()) << "the key read by the display";
  Child.Tell();
  EXPECT_EQ(Child.ReadUntil(""), "1") << "the key after the answer not seen";
  EXPECT_EQ(Child.ReadUntil(""), "1") << "bytes left queued for the shell after the display";
}

} // namespace
