// The indexed framebuffer the kernel draws into and every display adapter presents, and the
// palette that gives each colour index its colour.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Framebuffer {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Pixels; // Width * Height colour indices, row by row from the top

  uint8_t &At(int X, int Y) { return Pixels[static_cast<size_t>(Y) * Width + X]; }
  uint8_t At(int X, int Y) const { return Pixels[static_cast<size_t>(Y) * Width + X]; }
};

// The screen of graphics mode; sized by InitGraph, empty outside graphics mode.
extern Framebuffer Screen;

struct Rgb {
  uint8_t R, G, B;
};

constexpr int PaletteSize = 16;

// The sixteen colours of the graphics mode: 0 black, 10 light green, 15 white.
extern const Rgb Palette[PaletteSize];
