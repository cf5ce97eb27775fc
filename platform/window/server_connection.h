// The window's connection to its display server, for waiting on it directly.
#pragma once

struct SDL_Window;

// The descriptor of the connection SDL holds for Window, -1 when SDL does not say. On X11 a
// server that goes away is then noticed as ServerLost() instead of ending the process.
int ServerConnection(SDL_Window *Window);
