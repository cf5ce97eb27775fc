// The framebuffer as a sixel image, for terminals that draw them: the whole screen pixel for
// pixel from the top left of the terminal, in the palette's colours. The image is a column of
// bands six pixel rows high; a band is colour 0 over its width with one row of sixel characters
// for each other colour in it on top. Every image is whole: terminals keep a partial image as
// a layer of its own over the earlier ones and lose or drop such layers when they redraw (xterm
// after about sixteen), while a whole image of the same size replaces the one before it. An
// unchanged screen sends nothing.
#pragma once

#include "platform/terminal/encoders/encoder.h"

#include <cstdint>
#include <string>
#include <vector>

struct SixelCanvas {
  int Width = 0, Height = 0;
  bool DirectColour = false;   // the screen around the image is #000000
  std::string Black;           // what clears the screen around it for a repaint
  std::vector<uint8_t> Shown;  // the pixels the terminal shows now
  std::vector<uint8_t> Sixels; // the band being encoded: a row of Width sixels per colour
  bool Repaint = true;         // the next output clears the screen and sends the image
  std::string Out;             // terminal output of the last WriteSixel; empty when unchanged
};

// Makes every buffer the layout's picture needs, so that writing allocates nothing; the next
// output repaints.
void LayOutSixel(SixelCanvas &Canvas, const PictureLayout &Layout);

// Puts into Canvas.Out what brings the terminal from the picture it shows to Screen.
void WriteSixel(SixelCanvas &Canvas, const Framebuffer &Screen);

extern const PictureEncoder SixelPicture;
