// The window itself, in SDL: the module of the program that the window display loads once a
// display server has answered, and with it SDL and the libraries of the display servers.
#pragma once

#include "platform/graph/display_adapter.h"

// The window as a display, opening on the first of Drivers (SDL's names of video drivers,
// separated by commas) that works. The module's entry, looked up by this name.
extern "C" const DisplayAdapter *CubeWindowDisplay(const char *Drivers);
using WindowModuleEntry = decltype(&CubeWindowDisplay);
