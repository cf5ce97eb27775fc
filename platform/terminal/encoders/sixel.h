// The framebuffer as a sixel image, for terminals that draw them: the whole screen, each pixel a
// square of Scale x Scale, in the palette's colours, its top left corner where the layout puts
// it. The image starts at the terminal's top left, its rows and columns before the screen's
// left as they are. It is a column of bands six pixel rows high; a band is colour 0 over the
// screen's width with one row of sixel characters for each other colour in it on top. Every image
// is whole: terminals keep a partial image as a layer of its own over the earlier ones and lose or
// drop such layers when they redraw (xterm after about sixteen), while a whole image of the same
// size replaces the one before it. An unchanged screen sends nothing.
#pragma once

#include "platform/terminal/encoders/encoder.h"

#include <cstdint>
#include <string>
#include <vector>

struct SixelCanvas {
  int Width = 0, Height = 0;   // the screen in pixels
  int Scale = 1;               // image pixels a screen pixel, each way
  int Left = 0, Top = 0;       // the image pixels before the screen's first column and row
  bool DirectColour = false;   // the screen around the image is #000000
  std::string Black;           // what clears the screen around it for a repaint
  std::vector<uint8_t> Shown;  // the pixels the terminal shows now
  std::vector<uint8_t> Sixels; // the band being encoded: a row of Width sixels per colour
  bool Repaint = true;         // the next output clears the screen and sends the image
  std::string Out;             // terminal output of the last WriteSixel; empty when unchanged
};

// Makes every buffer the layout's picture needs, so that writing allocates nothing; the next
// output repaints. Throws std::bad_alloc when memory cannot be had, leaving Canvas as it was.
void LayOutSixel(SixelCanvas &Canvas, const PictureLayout &Layout);

// Puts into Canvas.Out what brings the terminal from the picture it shows to Screen.
void WriteSixel(SixelCanvas &Canvas, const Framebuffer &Screen);

extern const PictureEncoder SixelPicture;
