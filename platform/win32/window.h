// The program's window on Windows: its class and messages, the picture painted in it at the
// largest whole scale, centred on black, and what its keys and its close button mean.
#pragma once

#include <windows.h>

struct CubeWindow {
  HWND Handle = nullptr;
  bool KeySeen = false;        // a keystroke for the program has come
  bool CloseRequested = false; // the close button, Alt+F4 or the system menu's Close
};

// The window, while graphics mode is on.
extern CubeWindow Window;

// Creates the window, titled "cube", hidden, at the largest whole multiple of the graphics
// mode within nine tenths of its monitor's work area, centred there; false when the session
// has no desktop to put it on.
bool CreateCubeWindow();

// Paints the picture now, unless the window is minimised.
void PaintPicture();

// Destroys the window.
void DestroyCubeWindow();
