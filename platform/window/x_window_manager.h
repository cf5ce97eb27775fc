// Whether a window manager runs on an X display.
#pragma once

struct _XDisplay;

// True when a window manager says so on the root window, as window managers that can put a
// window on the whole screen do (_NET_SUPPORTING_WM_CHECK naming a window that names itself).
bool WindowManagerRunning(_XDisplay *Server);
