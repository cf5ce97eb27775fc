/*
 * Records in Script what the frame loop asks of its display, on a virtual clock that moves on by
 * each wait. UseScriptedDisplay wipes Script before it installs the adapter and the clock, so a
 * test sets its keystrokes and limits after that call and before the loop runs.
 */
#include "tests/support/scripted_display.h"

#include "app/animation.h"
#include "platform/graph/graph.h"

#include <algorithm>

ScriptedDisplay Script;

namespace {

DisplayAdapter Adapter;
const DisplayAdapter *const Order[] = {&Adapter};

Millis VirtualNow() {
  return Script.Now;
}

bool Open() {
  Script.Calls.push_back("Open");
  return true;
}

void Present() {
  Script.Calls.push_back("Present");
  Script.PresentTimes.push_back(Script.Now);
  Script.Presented.push_back(Screen);
}

DisplayEvent Wait(int TimeoutMs) {
  Script.Calls.push_back("Wait");
  if (Script.OnWait)
    Script.OnWait(Script.Now);
  // With MaxWait 5 a timeout of 16 moves the clock by 5; with -1, by 16.
  Script.Now += Script.MaxWait >= 0 ? std::min<Millis>(TimeoutMs, Script.MaxWait) : TimeoutMs;
  return DisplayEvent::None;
}

// Takes no key away: once enough frames are shown, later calls still answer true.
bool KeyWaiting() {
  Script.Calls.push_back("KeyWaiting");
  if (Script.KeyAfterPresents >= 0 &&
      static_cast<int>(Script.Presented.size()) >= Script.KeyAfterPresents)
    return true;
  return Script.KeyAt >= 0 && Script.Now >= Script.KeyAt;
}

void Close() {
  Script.Calls.push_back("Close");
}

void Restore() {
  Script.Calls.push_back("Restore");
}

void Resume() {
  Script.Calls.push_back("Resume");
  // Calls gains "Present" after "Resume", and the repeated frame counts towards KeyAfterPresents.
  Present();
}

} // namespace

void UseScriptedDisplay(int Width, int Height) {
  Script = ScriptedDisplay{};
  Script.Width = Width;
  Script.Height = Height;
  Adapter = {.Name = "scripted",
             .Width = Width,
             .Height = Height,
             .Open = Open,
             .Present = Present,
             .Wait = Wait,
             .KeyWaiting = KeyWaiting,
             .Close = Close,
             .Restore = Restore,
             .Resume = Resume};
  SetDetectionOrder(Order);
  UseClock(VirtualNow);
}

std::vector<Framebuffer> ShownFrames(int Count) {
  UseScriptedDisplay();
  Script.KeyAfterPresents = Count;
  RunAnimation();
  StopScriptedDisplay();
  return Script.Presented;
}

// Leaves Script as it is, so ShownFrames can still return the recorded frames afterwards.
void StopScriptedDisplay() {
  SetDetectionOrder({});
  UseClock(nullptr);
}
