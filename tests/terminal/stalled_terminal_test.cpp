// The built cube in a pseudo-terminal whose other end stops reading, as a stalled remote session
// does: once the terminal's buffers are full, a signal that ends the program still ends it at
// once, with the terminal's modes given back as far as the terminal takes them.
#include "tests/support/pty_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <utmp.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

int Pending(int Terminal) {
  int Bytes = 0;
  ioctl(Terminal, FIONREAD, &Bytes);
  return Bytes;
}

bool SameModes(const termios &A, const termios &B) {
  return A.c_iflag == B.c_iflag && A.c_oflag == B.c_oflag && A.c_cflag == B.c_cflag &&
         A.c_lflag == B.c_lflag;
}

class StalledTerminal : public testing::TestWithParam<int> {
protected:
  int Terminal = -1;
  pid_t Cube = -1;
  termios Before{};

  void SetUp() override {
    int Slave;
    winsize Size{100, 300, 0, 0};
    ASSERT_EQ(openpty(&Terminal, &Slave, nullptr, nullptr, &Size), 0);
    ASSERT_EQ(tcgetattr(Slave, &Before), 0);
    Cube = fork();
    if (Cube == 0) {
      close(Terminal);
      login_tty(Slave);
      SetTerminalEnvironment();
      execl(CUBE_PROGRAM, "cube", nullptr);
      _exit(127);
    }
    close(Slave);
  }

  void TearDown() override {
    if (Cube > 0) {
      kill(Cube, SIGKILL);
      waitpid(Cube, nullptr, 0);
    }
    close(Terminal);
  }

  // Resizes the terminal back and forth, each time making cube lay the picture out and send it
  // whole: some hundred kilobytes, well over what the terminal's buffers hold (some 68 KB).
  void FillTerminal() {
    // Past cube's question to the terminal, unanswered: the first picture is coming.
    WaitFor([&] { return Pending(Terminal) > 256; });
    for (int Round = 0; Round < 10; ++Round) {
      winsize Size{100, static_cast<unsigned short>(300 - Round % 2), 0, 0};
      ioctl(Terminal, TIOCSWINSZ, &Size);
      std::this_thread::sleep_for(50ms);
    }
    WaitFor([&] { return Pending(Terminal) >= 4095; }); // a loaded machine sends it later
  }

  // Waits up to 30 s for Holds() to be true.
  template <typename Condition> static void WaitFor(Condition Holds) {
    for (const auto Deadline = Clock::now() + 30s; !Holds() && Clock::now() < Deadline;)
      std::this_thread::sleep_for(10ms);
  }
};

TEST_P(StalledTerminal, AnEndingSignalEndsTheRunWithinASecond) {
  FillTerminal();
  ASSERT_GE(Pending(Terminal), 4095) << "the terminal's input buffer did not fill";
  int Status = 0;
  ASSERT_EQ(waitpid(Cube, &Status, WNOHANG), 0) << "cube ended before the signal";

  kill(Cube, GetParam());
  const Clock::time_point Sent = Clock::now();
  pid_t Ended = 0;
  while (Ended == 0 && Clock::now() < Sent + 1s) {
    std::this_thread::sleep_for(10ms);
    Ended = waitpid(Cube, &Status, WNOHANG);
  }
  ASSERT_EQ(Ended, Cube) << "still running a second after the signal";
  Cube = -1;
  ASSERT_TRUE(WIFSIGNALED(Status));
  EXPECT_EQ(WTERMSIG(Status), GetParam());
  termios After;
  ASSERT_EQ(tcgetattr(Terminal, &After), 0);
  EXPECT_TRUE(SameModes(Before, After)) << "the terminal's modes were not given back";
}

// A terminal that stalls only for a moment, as a slow link does, still gets its screen back:
// the way back waits a little for room.
TEST_P(StalledTerminal, ATerminalThatCatchesUpGetsItsScreenBack) {
  FillTerminal();
  ASSERT_GE(Pending(Terminal), 4095) << "the terminal's input buffer did not fill";
  kill(Cube, GetParam());
  std::this_thread::sleep_for(10ms); // the terminal catches up a moment after the signal
  std::string Output;
  char Bytes[65536];
  for (pollfd Watch{Terminal, POLLIN, 0}; poll(&Watch, 1, 5000) > 0;) {
    const ssize_t Read = read(Terminal, Bytes, sizeof Bytes);
    if (Read <= 0)
      break; // cube has gone
    Output.append(Bytes, static_cast<size_t>(Read));
  }
  int Status = 0;
  ASSERT_EQ(waitpid(Cube, &Status, 0), Cube);
  Cube = -1;
  ASSERT_TRUE(WIFSIGNALED(Status));
  EXPECT_NE(Output.find("\x1b[?25h\x1b[?1049l"), std::string::npos)
      << "the cursor and the main screen not given back";
}

INSTANTIATE_TEST_SUITE_P(Signals, StalledTerminal, testing::Values(SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int> &Info) {
                           return std::string(sigabbrev_np(Info.param));
                         });

} // namespace
