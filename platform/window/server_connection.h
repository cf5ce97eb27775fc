// What the window needs to know of its display server beyond what SDL says.
#pragma once

struct SDL_Window;

// The descriptor of the connection SDL holds for Window, -1 when SDL does not say.
int ServerConnection(SDL_Window *Window);

// Whether Window can take the whole screen: on X11 only a window manager does that, and without
// one the window would keep its size while SDL drew for the screen's.
bool CanFillScreen(SDL_Window *Window);
