// A private X server (Xvfb) for one test. It picks a free display number itself, so tests
// running side by side never share one.
#pragma once

#include <string>
#include <sys/types.h>

struct XServer {
  pid_t Pid = -1;
  std::string Name; // the display, e.g. ":3"; empty when the server did not start
};

// Starts a server with one 1600 x 1200 screen of depth 24, large enough for every window size
// the tests ask for, and waits until it accepts connections.
XServer StartXServer();

// Ends the server, as a crash would, and waits for it to go.
void StopXServer(XServer &Server);

// A display name that no server answers, for a DISPLAY whose server is gone.
std::string UnusedDisplay();
