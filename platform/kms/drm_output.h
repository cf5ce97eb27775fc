// A display output driven through the kernel's mode setting (DRM/KMS): a connected monitor, its
// CRTC and a buffer of the program's own in the chosen mode, with the screen painted into it
// scaled and centred on black.
#pragma once

#include "platform/graph/framebuffer.h"

// Opens the first DRM device that no other program holds and that has a connected monitor able
// to show a Width x Height screen: in a mode of that size when the monitor offers one, else in
// the current mode at the largest whole multiple. The program is then the device's master, the
// display still as it was. False, with nothing left open, when there is none.
bool OpenDrmOutput(int Width, int Height);

// Takes the display: master again, the CRTC set to the program's buffer in its mode. False when
// another program holds the device.
bool ShowDrmOutput();

// Gives the display back as OpenDrmOutput found it and gives up being master.
// Async-signal-safe.
void HideDrmOutput();

// Paints Picture into the buffer and has the display show it.
void PaintDrmOutput(const Framebuffer &Picture);

// Frees the buffer and closes the device.
void CloseDrmOutput();
