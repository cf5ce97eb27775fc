// A screen of Width x Height pixels, all of colour 0, for the encoders' tests to draw on.
#pragma once

#include "platform/graph/framebuffer.h"

#include <cstddef>

inline Framebuffer Blank(int Width, int Height) {
  Framebuffer F;
  F.Width = Width;
  F.Height = Height;
  F.Pixels.assign(static_cast<size_t>(Width) * Height, 0);
  return F;
}
