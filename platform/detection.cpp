#include "platform/detection.h"

#include "platform/terminal_display.h"

namespace {

// The terminal is chosen when the process has one; otherwise no adapter is detected.
const DisplayAdapter *const Adapters[] = {&TerminalDisplay};

} // namespace

std::span<const DisplayAdapter *const> BuiltInAdapters() {
  return Adapters;
}
