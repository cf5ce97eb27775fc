// The window on the whole of its monitor and back, without a frame, as DOS emulators do on
// Alt+Enter.
#pragma once

#include <windows.h>

void SwitchFullScreen(HWND Handle);
