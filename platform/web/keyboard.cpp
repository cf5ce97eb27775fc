#include "platform/web/keyboard.h"

#include <emscripten.h>

// The keys are kept on the page's side, so that a key pressed while the program sleeps is
// recorded without calling into the sleeping program.
EM_JS(void, JsListenToKeys, (), {
  const Modifiers = [ "Shift", "Control", "Alt", "AltGraph", "Meta", "OS", "Super", "Hyper", "Fn" ];
  const Keys = Module.Keys = {Waiting : false, Break : false};
  Keys.OnKeyDown = function(Event) {
    // Ctrl+Pause is the Ctrl-Break; some systems report it as the key "Cancel". Like the
    // keyboard's break, it also leaves a keystroke.
    if ((Event.code == "Pause" && Event.ctrlKey) || Event.key == "Cancel")
      Keys.Break = true;
    else if (Modifiers.includes(Event.key))
      return;
    Keys.Waiting = true;
  };
  addEventListener("keydown", Keys.OnKeyDown);
});

EM_JS(void, JsStopListening, (), {
  if (Module.Keys)
    removeEventListener("keydown", Module.Keys.OnKeyDown);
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
