// cube.exe run under Wine as a Windows user runs it: in Wine's virtual desktop of a given size
// on a private X server, in a Wine prefix and with a wineserver of the test's own.
#pragma once

#include "tests/window/cube_run.h"
#include "tests/window/image.h"
#include "tests/window/x_server.h"

#include <X11/Xlib.h>
#include <optional>
#include <string>

struct WineSession {
  XServer Server;
  Display *X = nullptr;
  std::string Directory; // the test's own: its prefix and nothing else
  std::string Prefix;
  pid_t Pid = -1; // the program: Wine runs it as this process
  int ErrorOutput = -1;
  Clock::time_point Started;
};

// Starts an X server of Width x Height with a Wine prefix and wineserver for it, Wine's virtual
// desktop as large as the screen; false when one of them did not start.
bool StartSession(WineSession &Session, int Width, int Height);

// Starts cube.exe, or another Windows program; with NoDesktop, without any X display to put its
// desktop on.
void StartCubeExe(WineSession &Session, bool NoDesktop = false, const char *Program = CUBE_EXE);

// The program's exit code once it has ended, or nothing at Deadline while it still runs.
std::optional<int> WaitForExit(WineSession &Session, Clock::time_point Deadline);

// Everything the program wrote on standard error; call once it has ended.
std::string ErrorText(WineSession &Session);

// Ends the program, the wineserver and the X server, and removes the prefix.
void StopSession(WineSession &Session);

// The whole screen as it shows.
Image ReadScreen(WineSession &Session);

// Where Frame, a picture of Width x Height with some light green in it, shows on Screen: the
// part of Screen placed as Frame's light green is; an empty image where there is none.
Image PlacedLike(const Image &Screen, const Image &Frame);

// Whether the one-pixel ring around the part of Screen that PlacedLike found for Frame holds no
// black: the picture fills its client area, the window's frame is around it.
bool FramedExactly(const Image &Screen, const Image &Frame);
