// The test's own connection to the X server: finds the cube's window, reads what it shows, and
// acts on it as a user or a window manager would.
#pragma once

#include "tests/window/cube_run.h"
#include "tests/window/image.h"

#include <X11/Xlib.h>
#include <initializer_list>
#include <string>

// Connects to the server; X errors about windows that have gone are ignored.
Display *ConnectTo(const std::string &Name);

// The viewable window titled "cube", at the top level or in a window manager's frame, waited
// for until Deadline; 0 when there is none.
Window FindCubeWindow(Display *X, Clock::time_point Deadline);

// The window's client area as it shows, its pixels taken through its colormap.
Image ReadWindow(Display *X, Window Shown);

// Gives the window the keyboard focus, presses the keys in order and lets them go in reverse.
void PressKeys(Display *X, Window Shown, std::initializer_list<KeySym> Keys);

// The two halves of PressKeys, for keys held down meanwhile: the server repeats a held key that
// is no modifier as a keyboard does, after about two thirds of a second, 25 times a second.
void HoldKeys(Display *X, Window Shown, std::initializer_list<KeySym> Keys);
void LetKeysGo(Display *X, std::initializer_list<KeySym> Keys);

// Asks the window to close, as a window manager's close button does.
void RequestClose(Display *X, Window Shown);

void UnmapAndMap(Display *X, Window Shown);

void Resize(Display *X, Window Shown, int Width, int Height);

// Says that the desktop leaves Width x Height at the top left of the screen to windows, as a
// desktop with a panel does.
void SetWorkArea(Display *X, long Width, long Height);
