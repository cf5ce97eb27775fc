// The seam between the terminal display and the pictures it can send. Each encoder lays the
// screen out for the terminal once its size is known, and then writes, for each presentation,
// what brings the terminal from the picture it shows to the screen as it is now:
//   kitty.h    the whole screen as one image in kitty's graphics protocol
//   sixel.h    the whole screen as a sixel image
//   braille.h  braille characters, 2 x 4 dots a cell (text_cells.h does their layout)
//   ascii.h    printable ASCII, each cell's character chosen by the shape of its dots
#pragma once

#include "platform/graph/framebuffer.h"

#include <string>
#include <string_view>

struct PictureLayout {
  int Columns = 80, Rows = 24;   // the terminal's text area in cells
  int Width = 640, Height = 480; // the screen in pixels
  bool DirectColour = false;     // the terminal takes RGB colours, not only its 16 named ones
  bool EightColours = false;     // of its named colours, only the eight normal ones
  bool BackgroundErase = true;   // erasing fills with the background colour set
  // For an image: the terminal pixels of a screen pixel, each way, and where the image's top
  // left corner lies, in pixels from the text area's, whose cells are CellWidth x CellHeight.
  int Scale = 1;
  int Left = 0, Top = 0;
  int CellWidth = 0, CellHeight = 0;
};

struct PictureEncoder {
  // Makes every buffer the picture needs for Layout, so that writing allocates nothing; the
  // next Write repaints the whole terminal screen. When memory cannot be had it throws
  // std::bad_alloc, and the picture stays as it was laid out before.
  void (*LayOut)(const PictureLayout &Layout);
  // What brings the terminal to Screen: empty when it shows Screen already. Valid until the
  // next call.
  std::string_view (*Write)(const Framebuffer &Screen);
  // Sent before the encoder's first picture, and after its last one on every way out (from a
  // signal handler too): the terminal modes and images that belong to this picture.
  std::string_view Enter, Leave;
  // Frees the buffers.
  void (*Release)();
};

// What clears the terminal screen to black before a picture is painted anew: the terminal's
// own black, or #000000 where it takes direct colour (terminals such as foot paint their
// black as a dark grey). Where erasing leaves the default background (GNU screen), every cell
// is then written as a black space, with line wrapping off so that the last cell does not
// scroll.
std::string BlackScreen(const PictureLayout &Layout);
