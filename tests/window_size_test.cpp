// The size a window opens at, worked out by hand for screens of ordinary and high density.
#include "platform/window/window_size.h"

#include <gtest/gtest.h>

namespace {

TEST(OpeningWindowSize, LargestWholeMultipleWithinNineTenthsOfTheAreaInRealPixels) {
  struct Case {
    int AreaWidth, AreaHeight;
    double PixelsPerUnit;
    int Width, Height; // in units
  };
  for (const Case &C : {
           Case{1920, 1080, 1, 1280, 960},  // 1728 x 972 holds two steps
           Case{3840, 2160, 1, 2560, 1920}, // 3456 x 1944: five across, four down
           Case{1024, 768, 1, 640, 480},
           Case{800, 500, 1, 640, 480},    // less than one step fits: the mode itself
           Case{1440, 900, 2, 960, 720},   // 2880 x 1800 pixels hold three steps, not one
           Case{1280, 720, 1.5, 854, 640}, // 1920 x 1080 pixels; 1280 / 1.5 rounded up
       }) {
    const WindowSize Got = OpeningWindowSize(640, 480, C.AreaWidth, C.AreaHeight, C.PixelsPerUnit);
    EXPECT_EQ(Got.Width, C.Width) << C.AreaWidth << "x" << C.AreaHeight << " at "
                                  << C.PixelsPerUnit;
    EXPECT_EQ(Got.Height, C.Height)
        << C.AreaWidth << "x" << C.AreaHeight << " at " << C.PixelsPerUnit;
  }
}

} // namespace
