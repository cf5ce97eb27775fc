#include "app/displays.h"

#include "platform/kms/kms_display.h"
#include "platform/terminal/terminal_display.h"
#include "platform/window/window_display.h"

namespace {

// A window when a display server can be reached, else the monitor of the Linux console the
// program runs on, else the terminal when the process has one; otherwise no adapter is detected.
const DisplayAdapter *const Displays[] = {&WindowDisplay, &KmsDisplay, &TerminalDisplay};

} // namespace

std::span<const DisplayAdapter *const> SystemDisplays() {
  return Displays;
}
