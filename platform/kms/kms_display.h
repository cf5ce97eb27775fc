// The Linux console as a display: graphics mode on the monitor of the virtual terminal the
// program runs on, through the kernel's mode setting.
#pragma once

#include "platform/graph/display_adapter.h"

extern const DisplayAdapter KmsDisplay;
