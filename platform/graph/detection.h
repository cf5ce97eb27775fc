// The display adapters built into the program, in the order the kernel detects them.
#pragma once

#include "platform/graph/display_adapter.h"

std::span<const DisplayAdapter *const> BuiltInAdapters();
