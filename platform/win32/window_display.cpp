#include "platform/win32/window_display.h"

#include "platform/win32/window.h"

namespace {

// The pause's timer: a high-resolution one where the system has them (Windows 10, 1803), which
// ends the wait on its time rather than on the next tick of the system's clock.
HANDLE Timer;

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

HANDLE MakeTimer() {
  const HANDLE Made = CreateWaitableTimerExW(
      nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
  return Made ? Made : CreateWaitableTimerW(nullptr, TRUE, nullptr);
}

// Answers every message waiting for the window and the thread.
void AnswerMessages() {
  MSG Message;
  while (PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&Message);
    DispatchMessageW(&Message);
  }
}

bool Open() {
  Timer = MakeTimer();
  if (!Timer)
    return false;
  if (!CreateCubeWindow()) {
    CloseHandle(Timer);
    Timer = nullptr;
    return false;
  }
  ShowWindow(Window.Handle, SW_SHOWNORMAL);
  SetForegroundWindow(Window.Handle);
  return true;
}

void Present() {
  PaintPicture();
}

// Sleeps on the timer and the window's messages together: no message, no work.
DisplayEvent Wait(int TimeoutMs) {
  LARGE_INTEGER Due;
  Due.QuadPart = -10000LL * TimeoutMs; // relative, in 100 ns
  if (!SetWaitableTimer(Timer, &Due, 0, nullptr, nullptr, FALSE)) {
    Sleep(static_cast<DWORD>(TimeoutMs));
    return DisplayEvent::None;
  }
  for (;;) {
    AnswerMessages();
    if (Window.CloseRequested)
      return DisplayEvent::CloseRequested;
    const DWORD Woken =
        MsgWaitForMultipleObjectsEx(1, &Timer, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (Woken != WAIT_OBJECT_0 + 1)
      return DisplayEvent::None;
  }
}

bool KeyWaiting() {
  AnswerMessages();
  return Window.KeySeen;
}

void Close() {
  DestroyCubeWindow();
  CloseHandle(Timer);
  Timer = nullptr;
}

// Windows stops no process for its terminal: Restore only hides the window, on the way out.
void Restore() {
  if (Window.Handle)
    ShowWindow(Window.Handle, SW_HIDE);
}

void Resume() {
  ShowWindow(Window.Handle, SW_SHOWNORMAL);
  PaintPicture();
}

} // namespace

const DisplayAdapter Win32WindowDisplay = {.Name = "window",
                                           .Width = 640,
                                           .Height = 480,
                                           .Open = Open,
                                           .Present = Present,
                                           .Wait = Wait,
                                           .KeyWaiting = KeyWaiting,
                                           .Close = Close,
                                           .Restore = Restore,
                                           .Resume = Resume};
