// The picture the real frame loop shows, against a reference worked out without the program,
// and that reference against values worked by hand.
#include "tests/support/reference_picture.h"
#include "tests/support/scripted_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

const Framebuffer &FrameOne() {
  static const Framebuffer Shown = ShownFrames(1).at(0);
  return Shown;
}

TEST(ReferencePicture, CornersAreTheWorkedScreenPoints) {
  for (const WorkedOrientation &Worked : WorkedScreenPoints) {
    const std::array<Pixel, 8> Corners = ReferenceCorners(Worked.Count);
    for (int K = 0; K < 8; ++K)
      EXPECT_EQ(Corners[K], Worked.Corners[K]) << "count " << Worked.Count << " corner " << K + 1;
  }
}

TEST(ReferencePicture, LinesStepAlongTheLongerAxisAndRoundHalvesTowardsTheirEnd) {
  const struct {
    Pixel From, To;
    std::vector<Pixel> Drawn;
  } Cases[] = {
      {{5, 5}, {5, 5}, {{5, 5}}},
      {{0, 0}, {4, 1}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}},
      {{4, 1}, {0, 0}, {{4, 1}, {3, 1}, {2, 0}, {1, 0}, {0, 0}}},
      {{0, 0}, {1, 3}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
      {{-1, 2}, {1, -2}, {{-1, 2}, {0, 1}, {0, 0}, {1, -1}, {1, -2}}},
      {{2, 2}, {0, 0}, {{2, 2}, {1, 1}, {0, 0}}},
  };
  for (const auto &Case : Cases)
    EXPECT_EQ(ReferenceLine(Case.From, Case.To), Case.Drawn) << Case.From << " to " << Case.To;
}

TEST(FrameOne, EveryLineLightsExactlyItsPixelsAndNothingElseIsLit) {
  EXPECT_EQ(PictureDifference(FrameOne(), 1), "");
}

// Six lines of frame 1 pass exactly halfway between two pixels somewhere. There a line lights
// the pixel nearer to its end, so the same line drawn the other way round lights the other one.
// Worked by hand from the corners' screen points, on the screen (origin at (250, 200)).
TEST(FrameOne, EachLineRunsFromItsFirstCornerToItsSecond) {
  const struct {
    int Line;
    Pixel Lit, Reversed;
  } Halves[] = {
      {1, {299, 179}, {299, 178}},  // corner 1 (-33, -62) to 2 (131, 19): step 82 of 164, y -21.5
      {2, {378, 223}, {379, 223}},  // 2 (131, 19) to 3 (36, 171): step 4 of 152, x 128.5
      {3, {201, 325}, {201, 326}},  // 3 (36, 171) to 4 (-134, 80): step 85 of 170, y 125.5
      {4, {167, 209}, {166, 209}},  // 4 (-134, 80) to 1 (-33, -62): step 71 of 142, x -83.5
      {6, {344, 195}, {345, 195}},  // 6 (148, -88) to 7 (41, 78): step 83 of 166, x 94.5
      {12, {106, 229}, {107, 229}}, // 4 (-134, 80) to 8 (-153, -22): step 51 of 102, x -143.5
  };
  const std::array<Pixel, 8> Corners = ReferenceCorners(1);
  auto OnScreen = [&](int K) {
    return Pixel{Corners[K - 1].X + PictureOrigin.X, Corners[K - 1].Y + PictureOrigin.Y};
  };
  for (const auto &Half : Halves) {
    const CornerPair E = ReferenceEdges[Half.Line - 1];
    const std::vector<Pixel> Line = ReferenceLine(OnScreen(E.From), OnScreen(E.To));
    const std::vector<Pixel> Back = ReferenceLine(OnScreen(E.To), OnScreen(E.From));
    auto Has = [](const std::vector<Pixel> &L, Pixel P) {
      return std::find(L.begin(), L.end(), P) != L.end();
    };
    EXPECT_TRUE(Has(Line, Half.Lit) && !Has(Line, Half.Reversed) && Has(Back, Half.Reversed))
        << "the reference's line " << Half.Line;
    const int AtLit = FrameOne().At(Half.Lit.X, Half.Lit.Y);
    const int AtReversed = FrameOne().At(Half.Reversed.X, Half.Reversed.Y);
    EXPECT_TRUE(AtLit == EdgeColour && AtReversed == 0)
        << "line " << Half.Line << " from corner " << E.From << " to corner " << E.To << " lights "
        << Half.Lit << " and not " << Half.Reversed << "; they show colours " << AtLit << " and "
        << AtReversed;
  }
}

} // namespace
