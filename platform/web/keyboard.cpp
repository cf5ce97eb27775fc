#include "platform/web/keyboard.h"

#include <emscripten.h>

// The keys are kept on the page's side, so that a key pressed while the program sleeps is
// recorded without calling into the sleeping program. Like the keyboard's break, the Ctrl-Break
// also leaves a keystroke.
EM_JS(void, JsListenToKeys, (), {
  const Keys = Module.Keys = {Waiting : false, Break : false};
  Keys.Stop = Module.WatchInput(
      function() { Keys.Waiting = true; }, function() { Keys.Break = Keys.Waiting = true; });
});

EM_JS(void, JsStopListening, (), {
  if (Module.Keys)
    Module.Keys.Stop();
});

EM_JS(bool, JsKeyWaiting, (), { return Module.Keys.Waiting; });

EM_JS(bool, JsBreakRecorded, (), { return Module.Keys.Break; });

EM_JS(void, JsClearKeys, (), {
  Module.Keys.Waiting = false;
  Module.Keys.Break = false;
});

void ListenToPageKeys() {
  JsListenToKeys();
}

void StopListeningToPageKeys() {
  JsStopListening();
}

bool PageKeyWaiting() {
  return JsKeyWaiting();
}

bool PageBreakRecorded() {
  return JsBreakRecorded();
}

void ClearPageKeys() {
  JsClearKeys();
}
