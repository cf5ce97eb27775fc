// A desktop window as a display: graphics mode in a window of the user's display server. Its
// libraries are loaded only once a display server has answered, so that a run in a terminal
// maps none of them.
#pragma once

#include "platform/graph/display_adapter.h"

extern const DisplayAdapter WindowDisplay;
