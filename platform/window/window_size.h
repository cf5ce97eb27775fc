// How large the window opens: large enough to see from across the desk on any screen, in whole
// steps of the graphics mode so that every pixel of it is the same size.
#pragma once

struct WindowSize {
  int Width, Height;
};

// The window's size, in the display's units, for a graphics mode of Width x Height pixels on a
// usable area of AreaWidth x AreaHeight units with PixelsPerUnit real pixels a unit (more than 1
// on a high-density display): the largest whole multiple of the mode, counted in real pixels,
// that fits within 90 % of the area, and never less than the mode itself.
WindowSize OpeningWindowSize(int Width, int Height, int AreaWidth, int AreaHeight,
                             double PixelsPerUnit);
