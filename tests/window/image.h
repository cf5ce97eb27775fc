// Pictures as a window shows them, the reference they must equal, and how two of them differ.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Image {
  int Width = 0, Height = 0;
  std::vector<uint32_t> Pixels; // 0xRRGGBB, row by row from the top
};

// The right picture of frame Number in its colours, scaled by Scale and centred on black
// in a client area of Width x Height.
Image FramePicture(int Number, int Scale, int Width, int Height);
inline Image FrameOne(int Scale, int Width, int Height) {
  return FramePicture(1, Scale, Width, Height);
}

// How Got differs from Want; empty when they are the same.
std::string Difference(const Image &Got, const Image &Want);
