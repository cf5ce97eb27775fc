// The framebuffer as a sixel image, for terminals that draw them: the whole screen pixel for
// pixel from the top left of the terminal, in the palette's colours. The image is a column of
// bands six pixel rows high; a band is sent as one row of sixel characters for each colour in
// it. The first image after a layout holds every band whole. After that an image holds only
// the bands that changed, each either as its changed pixels or whole, whichever is shorter;
// the pixels it leaves out keep what the terminal shows.
#pragma once

#include "platform/framebuffer.h"

#include <cstdint>
#include <string>
#include <vector>

struct SixelCanvas {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Shown;  // the pixels the terminal shows now
  std::vector<uint8_t> Sixels; // the band being encoded: a row of Width sixels per colour
  bool Repaint = true;         // the next image clears the screen and holds every band whole
  std::string Out;             // terminal output of the last WriteSixel; empty when unchanged
  std::string Band;            // the other encoding of the band being chosen
};

// Makes every buffer a Width x Height picture needs, so that writing allocates nothing; the
// next image repaints.
void LayOutSixel(SixelCanvas &Canvas, int Width, int Height);

// Puts into Canvas.Out what brings the terminal from the picture it shows to Screen.
void WriteSixel(SixelCanvas &Canvas, const Framebuffer &Screen);
