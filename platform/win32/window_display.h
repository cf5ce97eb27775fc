// The window as a display on Windows: the 640 x 480 screen in a window of its own on the
// desktop, for as long as graphics mode is on.
#pragma once

#include "platform/graph/display_adapter.h"

extern const DisplayAdapter Win32WindowDisplay;
