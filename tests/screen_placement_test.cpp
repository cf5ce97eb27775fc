// Where the console display puts the 640 x 480 screen: the mode it picks among those a monitor
// offers, and the whole multiple and the centring in a mode of another size, worked out by hand.
#include "platform/kms/screen_placement.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(ScreenPlacement, LargestWholeMultipleCentredOnTheMode) {
  struct Case {
    ModeSize Mode;
    Placement Want;
  };
  for (const Case &C : {
           Case{{640, 480}, {1, 0, 0}},
           Case{{800, 600}, {1, 80, 60}},
           Case{{1280, 800}, {1, 320, 160}}, // 800 high holds one 480, not two
           Case{{1280, 1024}, {2, 0, 32}},   // exactly twice as wide
           Case{{1920, 1080}, {2, 320, 60}},
           Case{{3840, 2160}, {4, 640, 120}},
           Case{{1281, 961}, {2, 0, 0}}, // an odd pixel left over goes right and down
           Case{{639, 480}, {0, 0, 0}},  // too narrow: the screen does not fit
           Case{{640, 479}, {0, 0, 0}},
       }) {
    const Placement Got = PlaceScreen(C.Mode, {640, 480});
    EXPECT_EQ(Got.Scale, C.Want.Scale) << C.Mode.Width << "x" << C.Mode.Height;
    EXPECT_EQ(Got.Left, C.Want.Left) << C.Mode.Width << "x" << C.Mode.Height;
    EXPECT_EQ(Got.Top, C.Want.Top) << C.Mode.Width << "x" << C.Mode.Height;
  }
}

TEST(ScreenPlacement, TheFirstModeOfTheScreensSize) {
  const std::vector<ModeSize> Offered = {{1280, 800}, {480, 640}, {640, 480}, {640, 480}};
  EXPECT_EQ(FindMode(Offered, {640, 480}), 2);
  EXPECT_EQ(FindMode(Offered, {1280, 800}), 0);
  EXPECT_EQ(FindMode(Offered, {1024, 768}), -1);
  EXPECT_EQ(FindMode({}, {640, 480}), -1);
}

// The mode the console is shown in: its own wherever it holds the screen, so that the monitor
// does not resynchronise; else one of the screen's own size, wherever the monitor lists it;
// else the smallest that holds it; none when nothing does.
TEST(ScreenPlacement, KeepsTheConsolesModeWhereItHoldsTheScreen) {
  struct Case {
    const char *Name;
    ModeSize Current;
    std::vector<ModeSize> Offered;
    int Want; // an index into Offered; -1: the current mode, or none
  };
  const Case Cases[] = {
      {"current 1280 x 800: kept", {1280, 800}, {{640, 480}, {1280, 800}}, -1},
      {"current 640 x 480 exactly: kept", {640, 480}, {{1024, 768}, {640, 480}}, -1},
      {"640 x 400, 640 x 480 listed first", {640, 400}, {{640, 480}, {800, 600}}, 0},
      {"640 x 400, 640 x 480 listed last", {640, 400}, {{1024, 768}, {800, 600}, {640, 480}}, 2},
      {"320 x 200, only larger modes", {320, 200}, {{1024, 768}, {800, 600}}, 1},
      {"320 x 200, the smaller listed first", {320, 200}, {{800, 600}, {1024, 768}}, 0},
      {"wide enough, too low: 1280 x 400", {1280, 400}, {{720, 400}, {1280, 1024}}, 1},
      {"no mode shown", {0, 0}, {{1280, 1024}, {640, 480}}, 1},
      {"nothing holds 640 x 480", {640, 400}, {{720, 400}, {640, 350}, {320, 480}}, -1},
      {"nothing offered", {320, 200}, {}, -1},
  };
  for (const Case &C : Cases)
    EXPECT_EQ(ChooseMode(C.Current, C.Offered, {640, 480}), C.Want) << C.Name;
}

} // namespace
