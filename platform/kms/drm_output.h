// A display output driven through the kernel's mode setting (DRM/KMS): the monitor that shows
// the console, its CRTC and a buffer of the program's own, with the screen painted into it
// scaled and centred on black.
#pragma once

#include "platform/graph/framebuffer.h"

// Opens the DRM device that shows virtual terminal Terminal (the first that no other program
// holds when that cannot be told) and picks its monitor showing the console, in the mode it
// shows when that holds a Width x Height screen, at the largest whole multiple; else in a mode
// of the screen's size, or the smallest that holds it. The program is then the device's master,
// the display still as it was. False, with nothing left open or loaded, when there is none.
bool OpenDrmOutput(unsigned Terminal, int Width, int Height);

// Takes the display: master again, the CRTC set to the program's buffer in its mode, and read
// back to be sure that the buffer is shown. False, with the display as it was, when another
// program holds the device or the CRTC does not show the buffer.
bool ShowDrmOutput();

// Gives the display back as OpenDrmOutput found it and gives up being master.
// Async-signal-safe.
void HideDrmOutput();

// Paints Picture into the buffer and has the display show it.
void PaintDrmOutput(const Framebuffer &Picture);

// Frees the buffer, closes the device and unloads libdrm.
void CloseDrmOutput();
