/*
 * Opens the controlling terminal, switches raw mode on and off, and handles pending input and
 * output. All of it shares one descriptor, which TerminalFd opens on first use; the write
 * functions do not open it and send nothing while it is negative. EnableRawMode keeps the earlier
 * modes in Saved for DisableRawMode to put back.
 */
#include "platform/console/controlling_terminal.h"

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

// A failed open leaves -1 here, so it is not tried again.
int Fd = -2; // -2: not looked for yet
termios Saved, Raw;
volatile sig_atomic_t RawMode;

// Opens the terminal on a descriptor above the standard ones, without blocking writes.
int OpenTerminal() {
  const int Opened = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (Opened < 0 || Opened > STDERR_FILENO)
    return Opened;
  // Descriptors 0 to 2 can be free if the process started with them closed; a terminal left there
  // would be taken for a standard stream.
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

// Reads the system clock directly, so a clock replaced through UseClock does not alter the time
// limit on writes.
Millis MonotonicMs() {
  timespec Now;
  clock_gettime(CLOCK_MONOTONIC, &Now);
  return Now.tv_sec * 1000LL + Now.tv_nsec / 1000000;
}

// Writes Text until it is out or, when Bound is not negative, until Bound milliseconds pass.
void WriteOut(const char *Text, unsigned long Length, int Bound) {
  const Millis Deadline = MonotonicMs() + Bound;
  while (Length > 0 && Fd >= 0) {
    const ssize_t Written = write(Fd, Text, Length);
    if (Written > 0) {
      Text += Written;
      Length -= static_cast<unsigned long>(Written);
      continue;
    }
    if (Written == 0 || (errno != EINTR && errno != EAGAIN))
      return;
    if (errno == EINTR)
      continue;
    // Writes do not block, so a full terminal reports EAGAIN; poll then waits for room, endlessly
    // at -1 or for what remains of Bound.
    int Timeout = -1;
    if (Bound >= 0 && (Timeout = static_cast<int>(Deadline - MonotonicMs())) <= 0)
      return;
    pollfd Room{Fd, POLLOUT, 0};
    poll(&Room, 1, Timeout);
  }
}

} // namespace

int TerminalFd() {
  if (Fd == -2)
    Fd = OpenTerminal();
  return Fd;
}

bool TerminalInForeground() {
  return Fd < 0 || tcgetpgrp(Fd) == getpgrp();
}

bool EnableRawMode() {
  const int F = TerminalFd();
  if (F < 0)
    return false;
  // Modes are saved only on entry: saving them again while raw would make the raw modes the ones
  // restored.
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
  // From the background, modes that differ from Raw were changed by someone else since, and are
  // left alone.
  if (!TerminalInForeground() && (tcgetattr(Fd, &Now) != 0 || !SameModes(Now, Raw)))
    return;
  WithoutStopping([] { tcsetattr(Fd, TCSANOW, &Saved); });
}

int TerminalPendingInput() {
  int Pending = 0;
  if (TerminalFd() < 0 || !TerminalInForeground() || ioctl(Fd, FIONREAD, &Pending) != 0)
    return 0;
  return Pending;
}

void TerminalWrite(const char *Text, unsigned long Length) {
  WriteOut(Text, Length, -1);
}

void TerminalTryWrite(const char *Text, unsigned long Length) {
  WithoutStopping([&] { WriteOut(Text, Length, TryWriteMs); });
}
