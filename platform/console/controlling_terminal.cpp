#include "platform/console/controlling_terminal.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

int Fd = -2; // -2: not looked for yet
termios Saved;
volatile sig_atomic_t RawMode;

} // namespace

int TerminalFd() {
  if (Fd == -2)
    Fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  return Fd;
}

bool EnableRawMode() {
  const int F = TerminalFd();
  if (F < 0 || RawMode)
    return RawMode;
  if (tcgetattr(F, &Saved) != 0)
    return false;
  termios Raw = Saved;
  Raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  Raw.c_iflag &= ~IXON; // Ctrl-S and Ctrl-Q are keystrokes too
  Raw.c_cc[VMIN] = 1;
  Raw.c_cc[VTIME] = 0;
  if (tcsetattr(F, TCSANOW, &Raw) != 0)
    return false;
  RawMode = 1;
  return true;
}

void DisableRawMode() {
  if (!RawMode)
    return;
  tcsetattr(Fd, TCSANOW, &Saved);
  RawMode = 0;
}

int TerminalPendingInput() {
  int Pending = 0;
  if (TerminalFd() < 0 || ioctl(Fd, FIONREAD, &Pending) != 0)
    return 0;
  return Pending;
}

void TerminalWrite(const char *Text, unsigned long Length) {
  while (Length > 0 && Fd >= 0) {
    const ssize_t Written = write(Fd, Text, Length);
    if (Written < 0 && errno == EINTR)
      continue;
    if (Written <= 0)
      return;
    Text += Written;
    Length -= static_cast<unsigned long>(Written);
  }
}
