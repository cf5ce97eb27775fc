// A sixel decoder of the tests' own, strict about what the encoder may send: it paints one
// image after another onto a picture of colour register numbers, as a terminal keeps what it
// shows, so that a sequence of images can be checked against the frames they were made from.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

struct DecodedPicture {
  int Width = 0, Height = 0;         // from the first image's raster attributes
  std::vector<int> Pixels;           // the register each pixel was last painted in; -1: never
  std::array<int, 3> Colours[256]{}; // each register's red, green, blue percentages
};

// Paints the sixel image Image (from ESC P to ESC \) onto Picture. Returns what is wrong with
// the image, or an empty string: unknown bytes, a pixel outside the raster, a register used
// before this image set it, an aspect other than 1:1, a background that would be painted.
std::string PaintSixel(std::string_view Image, DecodedPicture &Picture);

// Paints every sixel image in Output, terminal output, in order; the first fault, or "".
std::string PaintAllSixels(std::string_view Output, DecodedPicture &Picture);
