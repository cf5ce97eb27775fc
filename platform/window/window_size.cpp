#include "platform/window/window_size.h"

#include <algorithm>
#include <cmath>

WindowSize OpeningWindowSize(int Width, int Height, int AreaWidth, int AreaHeight,
                             double PixelsPerUnit) {
  // The area in real pixels, then the whole steps of the mode in nine tenths of it.
  const long Wide = std::lround(AreaWidth * PixelsPerUnit);
  const long High = std::lround(AreaHeight * PixelsPerUnit);
  const long Scale = std::max(1L, std::min(Wide * 9 / (Width * 10L), High * 9 / (Height * 10L)));
  // Back in units, rounded up so that the window holds every pixel of the picture.
  return {static_cast<int>(std::ceil(Width * Scale / PixelsPerUnit)),
          static_cast<int>(std::ceil(Height * Scale / PixelsPerUnit))};
}
