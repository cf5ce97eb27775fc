// A private X server (Xvfb) for one test. It picks a free display number itself, so tests
// running side by side never share one.
#pragma once

#include "tests/window/cube_run.h"

#include <X11/Xlib.h>
#include <string>
#include <sys/types.h>

struct XServer {
  pid_t Pid = -1;
  std::string Name; // the display, e.g. ":3"; empty when the server did not start
  pid_t WindowManager = -1;
};

// Who the server takes: by default clients of this machine on its local sockets.
struct XServerAccess {
  std::string AuthorityFile = {}; // only clients with a cookie from this file, read at the start
  bool Tcp = false;               // on TCP port 6000 + its number too
};

// Starts a server with one screen of depth 24, by default 1600 x 1200, large enough for every
// window size the tests ask for, and waits until it accepts connections.
XServer StartXServer(const std::string &ScreenSize = "1600x1200", const XServerAccess &Access = {});

// Starts a window manager (Openbox) on the server and waits until it has put the window Managed
// into a frame, at most until Deadline; false when it did not. It goes with the server. Started
// after the window is there, it takes the window over as it starts: a window mapped while it
// starts can be missed.
bool StartWindowManager(XServer &Server, Display *X, Window Managed, Clock::time_point Deadline);

// Ends the server, as a crash would, and waits for it to go.
void StopXServer(XServer &Server);

// A display name that no server answers, for a DISPLAY whose server is gone.
std::string UnusedDisplay();
