// The console services of the page: the text screen is the page's text area, the keyboard is
// the page's keys, and the pause gives the page back to the browser until it is over.
#include "platform/console/console.h"

#include "platform/graph/display_adapter.h"
#include "platform/web/keyboard.h"

#include <emscripten.h>

#include <cmath>

namespace {

EM_JS(void, AppendText, (const char *Text),
      { document.getElementById("text").textContent += UTF8ToString(Text); });

} // namespace

void StartConsole() {
  ListenToPageKeys();
}

void StopConsole() {
  StopListeningToPageKeys();
}

void ConsoleWrite(const char *Text) {
  AppendText(Text);
}

// The program's stack is set aside while it waits (emscripten_sleep), so the browser goes on
// scrolling, resizing and redrawing the page all through the pause. The pause is measured from
// the moment the picture is out, however long putting it out took.
void Delay(uint16_t Ms) {
  const DisplayAdapter *Display = ActiveDisplay();
  if (Display)
    Display->Present();
  const double Deadline = emscripten_get_now() + Ms;
  for (double Now = emscripten_get_now(); Now < Deadline; Now = emscripten_get_now()) {
    const int Left = static_cast<int>(std::ceil(Deadline - Now));
    if (Display)
      Display->Wait(Left);
    else
      emscripten_sleep(static_cast<unsigned>(Left));
  }
}

bool KeyPressed() {
  return PageKeyWaiting();
}

bool HandleRecordedBreak() {
  if (!PageBreakRecorded())
    return false;
  ClearPageKeys();
  ConsoleWrite("^C\n");
  return true;
}
