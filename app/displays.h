// The displays this build of the program offers, in the order the kernel tries them: each
// system's own list (displays_posix.cpp, displays_win32.cpp, displays_web.cpp).
#pragma once

#include "platform/graph/display_adapter.h"

#include <span>

std::span<const DisplayAdapter *const> SystemDisplays();
