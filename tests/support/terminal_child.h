// A child that runs the terminal display in a pseudo-terminal the test plays: the terminal's
// size in cells and pixels, the child's environment, and what the child has not read yet.
#pragma once

#include <cstdlib>
#include <fcntl.h>
#include <initializer_list>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

inline winsize Pixels(int Columns, int Rows, int Width, int Height) {
  return {static_cast<unsigned short>(Rows), static_cast<unsigned short>(Columns),
          static_cast<unsigned short>(Width), static_cast<unsigned short>(Height)};
}

// In a child about to run the display: no display server, and the terminal is an xterm in a UTF-8
// locale without direct colour, whatever the caller's environment says.
inline void SetTerminalEnvironment() {
  for (const char *Name : {"DISPLAY", "WAYLAND_DISPLAY", "COLORTERM", "TMUX"})
    unsetenv(Name);
  setenv("TERM", "xterm-256color", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
}

// Bytes typed on the pseudo-terminal whose other side is Master that no one has read yet; -1
// when it cannot tell. What is typed reaches the queue a moment after the write.
inline int QueuedInput(int Master) {
  const int Side = open(ptsname(Master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  int Count = -1;
  if (Side >= 0 && ioctl(Side, FIONREAD, &Count) != 0)
    Count = -1;
  if (Side >= 0)
    close(Side);
  return Count;
}
