// The terminal as a display: graphics mode on the alternate screen of the controlling terminal.
#pragma once

#include "platform/graph/display_adapter.h"

extern const DisplayAdapter TerminalDisplay;
