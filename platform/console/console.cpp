// The console services every system shares: the pause against the monotonic clock, the
// keyboard test, and the record of a Ctrl-Break.
#include "platform/console/console.h"

#include "platform/console/clock.h"
#include "platform/console/runtime.h"
#include "platform/console/system_console.h"
#include "platform/graph/display_adapter.h"
#include "platform/graph/graph.h"

#include <atomic>

namespace {

// Written by a signal handler or another thread: lock-free, so async-signal-safe.
static_assert(std::atomic<bool>::is_always_lock_free);
std::atomic<bool> BreakRecorded;  // read once, at exit
std::atomic<bool> BreakKeystroke; // the keystroke a Ctrl-Break leaves, as the keyboard does

// Waits up to Ms for the display, acting on an event that ends the program.
void WaitForDisplay(const DisplayAdapter &Display, Millis Ms) {
  switch (Display.Wait(static_cast<int>(Ms))) {
  case DisplayEvent::None:
    return;
  case DisplayEvent::CloseRequested:
    CloseGraph();
    Halt(0);
  case DisplayEvent::Lost:
    CloseGraph();
    ConsoleWrite("Display lost\n");
    Halt(1);
  }
}

} // namespace

void RecordBreak() {
  BreakRecorded = true;
  BreakKeystroke = true;
}

// The pause is measured from the moment the picture is out. The clock counts whole
// milliseconds, and one reading both starts the pause and sizes the first wait, so a display
// whose wait runs its full time ends the pause in that one wait, neither early nor late.
void Delay(uint16_t Ms) {
  const DisplayAdapter &Display = *ActiveDisplay();
  Display.Present();
  Millis Now = ClockNow();
  for (const Millis Deadline = Now + Ms; Now < Deadline; Now = ClockNow())
    WaitForDisplay(Display, Deadline - Now);
}

bool KeyPressed() {
  if (BreakKeystroke)
    return true;
  if (const DisplayAdapter *Display = ActiveDisplay())
    return Display->KeyWaiting();
  return TextKeyWaiting();
}

bool HandleRecordedBreak() {
  if (!BreakRecorded)
    return false;
  BreakKeystroke = false;
  EmptyKeyboard();
  ConsoleWrite("^C\n");
  return true;
}
