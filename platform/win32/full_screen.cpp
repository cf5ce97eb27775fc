/*
 * Toggles a window between its framed place and the whole of its monitor; the style bits tell
 * which state it is in, and the saved placement leads back.
 */
#include "platform/win32/full_screen.h"

namespace {

WINDOWPLACEMENT Windowed; // where the window was

} // namespace

void SwitchFullScreen(HWND Handle) {
  const LONG_PTR Style = GetWindowLongPtrW(Handle, GWL_STYLE);
  if (Style & WS_OVERLAPPEDWINDOW) {
    Windowed.length = sizeof Windowed;
    MONITORINFO Monitor{};
    Monitor.cbSize = sizeof Monitor;
    // Both queries come before the first change, so a failure leaves the window framed as it was.
    if (!GetWindowPlacement(Handle, &Windowed) ||
        !GetMonitorInfoW(MonitorFromWindow(Handle, MONITOR_DEFAULTTONEAREST), &Monitor))
      return;
    const RECT &Whole = Monitor.rcMonitor;
    SetWindowLongPtrW(Handle, GWL_STYLE, Style & ~WS_OVERLAPPEDWINDOW);
    SetWindowPos(Handle, HWND_TOP, Whole.left, Whole.top, Whole.right - Whole.left,
                 Whole.bottom - Whole.top, SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    return;
  }
  SetWindowLongPtrW(Handle, GWL_STYLE, Style | WS_OVERLAPPEDWINDOW);
  SetWindowPlacement(Handle, &Windowed);
  // Moves and resizes nothing: SWP_FRAMECHANGED makes the system work out the frame again after
  // the style change.
  SetWindowPos(Handle, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
}
