#include "app/displays.h"

#include "platform/win32/window_display.h"

namespace {

// On Windows every interactive session has a desktop, and the window is the display there; a
// service or a session without a desktop has none, and no adapter is detected.
const DisplayAdapter *const Displays[] = {&Win32WindowDisplay};

} // namespace

std::span<const DisplayAdapter *const> SystemDisplays() {
  return Displays;
}
