// A desktop window as a display: graphics mode in a window of the user's display server.
#pragma once

#include "platform/graph/display_adapter.h"

extern const DisplayAdapter WindowDisplay;
