// The display servers the environment names, looked at without their libraries: which of them
// can be reached and answer within a bound, so that the window's libraries are loaded only for
// a server that will host the window.
#pragma once

struct DisplayServers {
  bool X11;           // DISPLAY's server answered the connection setup
  bool Wayland;       // WAYLAND_DISPLAY's compositor answered and offers a seat
  bool WaylandSocket; // the compositor handed over a connection, which can be used once only
  // A connection held open to the server that will be used, or -1: it hangs up when the server
  // goes away, which a library opening the window may never notice.
  int Watch;
};

// Looks at DISPLAY, then at the Wayland compositor when X11 cannot be had, each for at most
// BoundMs milliseconds. A server that does not answer in that time is passed over.
DisplayServers FindDisplayServers(int BoundMs);
