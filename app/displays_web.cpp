#include "app/displays.h"

#include "platform/web/canvas_display.h"

namespace {

// A page has one display: its canvas.
const DisplayAdapter *const Displays[] = {&CanvasDisplay};

} // namespace

std::span<const DisplayAdapter *const> SystemDisplays() {
  return Displays;
}
