#include "platform/console/posix/controlling_terminal.h"

#include "platform/console/clock.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int TryWriteMs = 100;

int Fd = -2; // -2: not looked for yet
termios Saved, Raw;
volatile sig_atomic_t RawMode;
volatile sig_atomic_t Failed;                      // the terminal is lost
volatile sig_atomic_t ModesNotBack, ScreenNotBack; // what could not be given back

// Calls Call again while it is interrupted, up to MaxInterruptions times; its last result.
template <typename F> int Uninterrupted(F Call) {
  int Result = -1;
  for (int Tries = 0; Tries < MaxInterruptions; ++Tries)
    if ((Result = Call()) >= 0 || errno != EINTR)
      break;
  return Result;
}

// Opens the terminal on a descriptor above the standard ones, without blocking writes.
int OpenTerminal() {
  const int Opened = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (Opened < 0 || Opened > STDERR_FILENO)
    return Opened;
  const int Moved = fcntl(Opened, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  close(Opened);
  return Moved;
}

bool SameModes(const termios &A, const termios &B) {
  return A.c_iflag == B.c_iflag && A.c_oflag == B.c_oflag && A.c_cflag == B.c_cflag &&
         A.c_lflag == B.c_lflag && memcmp(A.c_cc, B.c_cc, sizeof A.c_cc) == 0;
}

// Runs Change with SIGTTOU blocked: from the background a terminal change then goes through
// instead of stopping the program.
template <typename F> void WithoutStopping(F Change) {
  sigset_t Block, Before;
  sigemptyset(&Block);
  sigaddset(&Block, SIGTTOU);
  sigprocmask(SIG_BLOCK, &Block, &Before);
  Change();
  sigprocmask(SIG_SETMASK, &Before, nullptr);
}

Millis MonotonicMs() {
  timespec Now;
  clock_gettime(CLOCK_MONOTONIC, &Now);
  return Now.tv_sec * 1000LL + Now.tv_nsec / 1000000;
}

// Sleeps a moment, for a wait whose poll fails.
void BackOff() {
  const timespec Moment{0, 10'000'000};
  nanosleep(&Moment, nullptr);
}

// Writes Text until it is out or, when Bound is not negative, until Bound milliseconds pass,
// the deadline looked at on every turn; whether all of it went out. A write that fails, or is
// interrupted without end, loses the terminal; a lost one is written to only within a bound,
// as when it is given back.
bool WriteOut(const char *Text, unsigned long Length, int Bound) {
  const Millis Deadline = MonotonicMs() + Bound;
  int Interrupted = 0;
  while (Length > 0) {
    if (Fd < 0 || (Failed && Bound < 0))
      return false;
    const ssize_t Written = write(Fd, Text, Length);
    if (Written > 0) {
      Text += Written;
      Length -= static_cast<unsigned long>(Written);
      Interrupted = 0;
      continue;
    }
    const bool Interruption = Written < 0 && errno == EINTR;
    if (Written == 0 || (!Interruption && errno != EAGAIN) ||
        (Interruption && ++Interrupted >= MaxInterruptions)) {
      Failed = 1;
      return false;
    }
    int Timeout = -1;
    if (Bound >= 0 && (Timeout = static_cast<int>(Deadline - MonotonicMs())) <= 0)
      return false;
    if (Interruption)
      continue;
    pollfd Room{Fd, POLLOUT, 0};
    if (poll(&Room, 1, Timeout) < 0 && errno != EINTR)
      BackOff();
  }
  return true;
}

} // namespace

int TerminalFd() {
  if (Fd == -2)
    Fd = OpenTerminal();
  return Fd;
}

bool TerminalInForeground() {
  if (Fd < 0)
    return true;
  const pid_t Group = Uninterrupted([] { return tcgetpgrp(Fd); });
  if (Group < 0) // no longer the controlling terminal, as when its session's leader has gone
    Failed = 1;
  return Group < 0 || Group == getpgrp();
}

bool TerminalLost() {
  return Failed;
}

bool EnableRawMode() {
  const int F = TerminalFd();
  if (F < 0)
    return false;
  if (!RawMode) {
    if (tcgetattr(F, &Saved) != 0)
      return false;
    Raw = Saved;
    Raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    Raw.c_iflag &= ~IXON; // Ctrl-S and Ctrl-Q are keystrokes too
    Raw.c_cc[VMIN] = 1;
    Raw.c_cc[VTIME] = 0;
  }
  if (tcsetattr(F, TCSANOW, &Raw) != 0)
    return false;
  RawMode = 1;
  return true;
}

void DisableRawMode() {
  if (!RawMode)
    return;
  RawMode = 0;
  termios Now;
  if (!TerminalInForeground() && (tcgetattr(Fd, &Now) != 0 || !SameModes(Now, Raw)))
    return;
  WithoutStopping([] {
    if (Uninterrupted([] { return tcsetattr(Fd, TCSANOW, &Saved); }) != 0)
      ModesNotBack = 1;
  });
}

void NoteScreenNotGivenBack() {
  ScreenNotBack = 1;
}

const char *TerminalNotGivenBack() {
  if (ModesNotBack && ScreenNotBack)
    return "stty sane; tput rmcup; tput cnorm\n";
  if (ModesNotBack)
    return "stty sane\n";
  return ScreenNotBack ? "tput rmcup; tput cnorm\n" : nullptr;
}

int TerminalPendingInput() {
  int Pending = 0;
  if (TerminalFd() < 0 || !TerminalInForeground())
    return 0;
  if (Uninterrupted([&] { return ioctl(Fd, FIONREAD, &Pending); }) != 0) {
    Failed = 1;
    return 0;
  }
  return Pending;
}

bool TerminalWrite(const char *Text, unsigned long Length) {
  return WriteOut(Text, Length, -1);
}

bool TerminalTryWrite(const char *Text, unsigned long Length) {
  bool Out = false;
  WithoutStopping([&] { Out = WriteOut(Text, Length, TryWriteMs); });
  return Out;
}
