// Where the screen of graphics mode goes on a display: the mode the display shows already
// whenever it holds the screen, with the screen at the largest whole multiple that fits,
// centred; another mode only when the current one is too small.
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

// The mode to show a screen of size Picture in: -1 for the Current one (0 x 0 when the display
// shows none) when it holds the screen; else the index among Offered of the first of the
// screen's own size, else of the smallest that holds it; -1 too when none does.
int ChooseMode(ModeSize Current, std::span<const ModeSize> Offered, ModeSize Picture);

// The screen of size Picture on a display mode of size Mode.
Placement PlaceScreen(ModeSize Mode, ModeSize Picture);
