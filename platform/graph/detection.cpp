#include "platform/graph/detection.h"

#include "platform/terminal/terminal_display.h"
#include "platform/window/window_display.h"

namespace {

// A window when a display server can be reached, else the terminal when the process has one;
// otherwise no adapter is detected.
const DisplayAdapter *const Adapters[] = {&WindowDisplay, &TerminalDisplay};

} // namespace

std::span<const DisplayAdapter *const> BuiltInAdapters() {
  return Adapters;
}
