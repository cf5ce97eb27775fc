// A display that exists only in memory, for driving the real frame loop in tests: time runs on
// a virtual clock that the display's waits advance, keystrokes arrive at scripted moments, and
// every presentation is recorded.
#pragma once

#include "platform/console/clock.h"
#include "platform/graph/display_adapter.h"
#include "platform/graph/framebuffer.h"

#include <functional>
#include <string>
#include <vector>

struct ScriptedDisplay {
  int Width = 640, Height = 480;
  Millis KeyAt = -1;         // virtual time a keystroke arrives; -1: never
  int KeyAfterPresents = -1; // or: a keystroke waits once this many frames were shown
  Millis MaxWait = -1;       // the longest a wait lasts before the display wakes; -1: no limit
  std::function<void(Millis)> OnWait; // called as each wait begins, with the virtual time

  // Filled in while the program runs.
  Millis Now = 0;
  std::vector<Millis> PresentTimes;
  std::vector<Framebuffer> Presented; // a copy of Screen at each presentation
  std::vector<std::string> Calls;     // "Open", "Present", "Wait", "KeyWaiting", "Close"
};

// The scripted display in use; reset by UseScriptedDisplay.
extern ScriptedDisplay Script;

// Makes the scripted display the only adapter and the virtual clock the console's clock.
// Width and Height give the mode the display offers.
void UseScriptedDisplay(int Width = 640, int Height = 480);

// Gives the console and the kernel back their real clock and adapters.
void StopScriptedDisplay();

// The screens the real frame loop shows in its first Count frames, run on the scripted display
// until a keystroke waits after the last of them.
std::vector<Framebuffer> ShownFrames(int Count);
