// Where the screen of graphics mode goes on a display mode: the mode of the screen's own size
// when the display offers it, else the current mode with the screen at the largest whole
// multiple that fits, centred.
#pragma once

#include <span>

struct ModeSize {
  int Width, Height;
};

struct Placement {
  int Scale;     // each screen pixel is Scale x Scale display pixels; 0: the screen does not fit
  int Left, Top; // the display pixel of the screen's upper left corner
};

// The index of the first mode of Wanted's size among Offered; -1 when there is none.
int FindMode(std::span<const ModeSize> Offered, ModeSize Wanted);

// The screen of size Picture on a display mode of size Mode.
Placement PlaceScreen(ModeSize Mode, ModeSize Picture);
