// The framebuffer as one image in kitty's graphics protocol, for the terminals that speak it
// (kitty, Ghostty, WezTerm, Konsole and others): the whole screen, each pixel a square of
// Scale x Scale, in the palette's exact colours, with its top left corner where the layout
// puts it (a cell and an offset in it) and without moving the cursor.
// The image goes as a PNG of the colours in use, at the fewest bits a pixel that holds them,
// compressed with zlib, which is loaded when the picture is first laid out; sent with the same
// image id (1), each image replaces the one before in place. An unchanged screen sends nothing;
// leaving deletes the image and its data.
#pragma once

#include "platform/terminal/encoders/encoder.h"

#include <zlib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct DeflateEnd {
  void operator()(z_stream *Stream) const;
};

// The sums that make the Adler-32 of the image rows, which the zlib stream ends with: over N
// bytes, the byte b at place i adds b to the first sum and (N - i) b to the second, so zero
// bytes, nearly all of them, add nothing and need not be read.
struct KittyRowSums {
  uint64_t Sum = 0, Moment = 0; // of b, and of i b
};

struct KittyCanvas {
  int Width = 0, Height = 0;                     // the screen in pixels
  int Scale = 1;                                 // image pixels a screen pixel, each way
  int Column = 1, Row = 1;                       // the cell of the image's top left corner
  int OffsetX = 0, OffsetY = 0;                  // and the corner's offset in it, in pixels
  bool DirectColour = false;                     // the screen around the image is #000000
  std::string Black;                             // what clears the screen around it for a repaint
  std::vector<uint8_t> Shown;                    // the pixels the terminal shows now
  std::vector<uint8_t> Rows;                     // the image's rows as PNG packs them
  int RowsBits = 0;                              // the bits a pixel they are laid out for, or 0
  KittyRowSums Repeats;                          // the sums of those that repeat a screen row
  std::vector<uint8_t> Above;                    // room for a screen row while they are packed
  std::vector<uint8_t> Png;                      // the image file
  std::unique_ptr<z_stream, DeflateEnd> Deflate; // made for the layout, reset for every image
  bool Repaint = true; // the next output clears the screen and sends the image
  std::string Out;     // terminal output of the last WriteKitty; empty when unchanged
};

// Whether the picture can be had here: loads zlib, which it needs, on the first call.
bool KittyPictureLoads();

// Makes every buffer the layout's picture needs, so that writing allocates nothing; the next
// output repaints. Throws std::bad_alloc when memory or zlib cannot be had, leaving Canvas as it
// was.
void LayOutKitty(KittyCanvas &Canvas, const PictureLayout &Layout);

// Puts into Canvas.Out what brings the terminal from the picture it shows to Screen.
void WriteKitty(KittyCanvas &Canvas, const Framebuffer &Screen);

extern const PictureEncoder KittyPicture;
