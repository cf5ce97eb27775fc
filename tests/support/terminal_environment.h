// What a child that runs the terminal display gets: a terminal of a size given in cells and
// pixels, and an environment of the test's own.
#pragma once

#include <cstdlib>
#include <initializer_list>
#include <sys/ioctl.h>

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
