// The page's keys and touches as the program's keyboard. A key press is a keystroke unless it
// only changes a shift state (the modifiers and the lock keys), belongs to the system (volume,
// media, brightness, power, launching programs) or is one of the browser's own keys (focus,
// zoom, full screen, the address bar, switching tabs, its developer tools, find, print, save,
// bookmarks, history, downloads, the browser keys of multimedia keyboards). Ctrl with Pause, with
// Scroll Lock (the break key of the first PC keyboards) or the key that browsers report for
// Ctrl+Break is the Ctrl-Break. A tap of a finger or pen is a keystroke; a finger, pen or mouse
// button held still for a second is the Ctrl-Break. A mouse click is none, so that clicking into
// the window to give it the keys does not end the run. Alt+Enter switches the page to full
// screen and back, and Alt alone never opens the browser's menu bar.
Module.WatchInput = function (OnKeystroke, OnBreak) {
  const HoldMs = 1000, StillPixels = 16;
  const Shifts = [ "Shift", "Control", "Alt", "AltGraph", "Meta", "OS", "Super", "Hyper", "Fn",
                   "FnLock", "Symbol", "SymbolLock", "CapsLock", "NumLock", "ScrollLock" ];
  const Digits = [ "1", "2", "3", "4", "5", "6", "7", "8", "9" ];
  const WithCommand = [ "+", "=", "-", "_", "0", "l", "k", "PageUp", "PageDown", ...Digits ];

  // The system's keys, by the first word of their names (AudioVolumeUp, MediaPlayPause,
  // BrightnessDown, LaunchMail, BrowserBack, ZoomIn, PowerOff, ...) or by the whole of it.
  const SystemKeys = new RegExp("^(Audio|Media|Brightness|Microphone|Launch|Browser|Zoom|Power)" +
                                "|^(Eject|WakeUp|Standby|Hibernate|LogOff|PrintScreen)$");
  // Letters that Ctrl (Command) makes the browser's: find (F, G), print, save, open, bookmark,
  // history, downloads, the page's source; with Shift, or on a Mac with Command and Option, its
  // developer tools (I, J, C, K, E, M).
  const Commands = [..."fgpsodhju"], Tools = [..."ijckem"];

  const BrowserKey = (Event, Key) => {
    const Command = Event.ctrlKey || Event.metaKey;
    return Key == "Tab" || Key == "F11" || Key == "F6" || Key == "F12" || Key == "F3" ||
           (Command && WithCommand.includes(Key)) ||
           (Command && !Event.altKey && Commands.includes(Key)) ||
           (Command && (Event.shiftKey || (Event.metaKey && Event.altKey)) &&
            Tools.includes(Key)) ||
           (Event.altKey && !Command && (Key == "d" || Digits.includes(Key))) ||
           (Event.metaKey && Event.altKey && (Key == "ArrowLeft" || Key == "ArrowRight")) ||
           (Event.metaKey && Event.shiftKey && "[]{}".includes(Key));
  };

  const OnKeyDown = (Event) => {
    const Key = Event.key.length == 1 ? Event.key.toLowerCase() : Event.key;
    if (Key == "Alt") {
      Event.preventDefault();
    } else if (Key == "Enter" && Event.altKey) {
      Event.preventDefault();
      if (!Event.repeat && document.fullscreenElement)
        document.exitFullscreen().catch(() => {});
      else if (!Event.repeat)
        document.documentElement.requestFullscreen().catch(() => {});
    } else if ((Event.ctrlKey && (Event.code == "Pause" || Event.code == "ScrollLock")) ||
               Key == "Cancel") {
      OnBreak(Event);
    } else if (!Shifts.includes(Key) && !SystemKeys.test(Key) && !BrowserKey(Event, Key)) {
      OnKeystroke(Event);
    }
  };
  const OnKeyUp = (Event) => {
    if (Event.key == "Alt")
      Event.preventDefault();
  };

  let Press = null; // the finger, pen or mouse button down: where, and its hold timer
  const Forget = () => {
    if (Press)
      clearTimeout(Press.Timer);
    Press = null;
  };
  const OnPointerDown = (Event) => {
    Forget();
    if (!Event.isPrimary || Event.button != 0)
      return;
    Press = {
      X : Event.clientX,
      Y : Event.clientY,
      Taps : Event.pointerType != "mouse",
      Timer : setTimeout(() => {
        Press = null;
        OnBreak();
      }, HoldMs),
    };
  };
  const OnPointerMove = (Event) => {
    if (Press && Math.hypot(Event.clientX - Press.X, Event.clientY - Press.Y) > StillPixels)
      Forget();
  };
  const OnPointerUp = () => {
    const Tapped = Press && Press.Taps;
    Forget();
    if (Tapped)
      OnKeystroke();
  };
  // A long press would open the menu of the page or of the picture.
  const OnMenu = (Event) => {
    if (Press)
      Event.preventDefault();
  };

  const Listeners = {
    keydown : OnKeyDown,
    keyup : OnKeyUp,
    pointerdown : OnPointerDown,
    pointermove : OnPointerMove,
    pointerup : OnPointerUp,
    pointercancel : Forget,
    contextmenu : OnMenu,
  };
  for (const Type in Listeners)
    addEventListener(Type, Listeners[Type]);
  return () => {
    Forget();
    for (const Type in Listeners)
      removeEventListener(Type, Listeners[Type]);
  };
};
