#include "platform/graph/detection.h"

#include "platform/web/canvas_display.h"

namespace {

// A page has one display: its canvas.
const DisplayAdapter *const Adapters[] = {&CanvasDisplay};

} // namespace

std::span<const DisplayAdapter *const> BuiltInAdapters() {
  return Adapters;
}
