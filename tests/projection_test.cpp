// The perspective projection, the conversion to screen coordinates and the edge drawing.
#include "cube/projection.h"

#include "platform/graph/graph.h"
#include "tests/support/reference_picture.h"
#include "tests/support/scripted_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Leaves its results in the shared ViewX, ViewY and ViewZ. The distances and angles are set first
// because the three calls work from them.
void ProjectAt(int Count) {
  HalfSize = 100;
  EyeDistance = 1360;
  ScreenDistance = 1400;
  Theta = Phi = 100.0 * Count;
  SetCubeCorners();
  BuildViewMatrix();
  ProjectCorners();
}

Pixel ScreenCorner(int K) {
  return {ToScreenCoordinate(ViewX[K]), ToScreenCoordinate(ViewY[K])};
}

// Both 2.5 and -2.5 are needed: rounding to even would give 2, and floor(x + 0.5) would give -2.
TEST(ToScreenCoordinate, RoundsHalvesAwayFromZero) {
  const struct {
    Real In;
    int Out;
  } Cases[] = {{0.5, 1},     {-0.5, -1},     {1.5, 2},      {2.5, 3},
               {-2.5, -3},   {0.49, 0},      {-0.49, 0},    {0, 0},
               {179.8, 180}, {-179.8, -180}, {5.500472, 6}, {-95.8904, -96}};
  for (const auto &Case : Cases)
    EXPECT_EQ(ToScreenCoordinate(Case.In), Case.Out) << Case.In;
}

TEST(ProjectCorners, ScreenPointsOfWorkedOrientations) {
  for (const WorkedOrientation &Worked : WorkedScreenPoints) {
    ProjectAt(Worked.Count);
    // Corners count from 1 in the View arrays but from 0 in the worked table, hence K - 1.
    for (int K = 1; K <= 8; ++K)
      EXPECT_EQ(ScreenCorner(K), Worked.Corners[K - 1])
          << "count " << Worked.Count << " corner " << K;
  }
}

TEST(ProjectCorners, KeepsDepthAndProjectsFromTheEyeAxis) {
  ProjectAt(0);
  // Corner 1 lies at depth 1360 + 100 = 1460, so 100 * 1400 / 1460 = 95.8904; corner 5 at 1260
  // gives 111.1111.
  EXPECT_NEAR(ViewX[1], -95.8904, 5e-5);
  EXPECT_NEAR(ViewY[5], -111.1111, 5e-5);
  EXPECT_EQ(ViewZ[1], 1460);
  EXPECT_EQ(ViewZ[5], 1260);
}

TEST(ProjectCorners, NinetyOrientationsStayInReachAndClearOfHalves) {
  int MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;
  Real NearestToHalf = 1;
  for (int Count = 0; Count < 90; ++Count) {
    ProjectAt(Count);
    for (int K = 1; K <= 8; ++K) {
      const Pixel P = ScreenCorner(K);
      MinX = std::min(MinX, P.X), MaxX = std::max(MaxX, P.X);
      MinY = std::min(MinY, P.Y), MaxY = std::max(MaxY, P.Y);
      // Distance of the fraction from one half: -95.8904 has fraction 0.1096, so 0.3904. Staying
      // above 0.0004 keeps tiny floating-point differences from changing a rounded pixel.
      for (const Real V : {ViewX[K], ViewY[K]})
        NearestToHalf = std::min(NearestToHalf, std::fabs(V - std::floor(V) - 0.5));
    }
  }
  EXPECT_EQ(MinX, -155);
  EXPECT_EQ(MaxX, 155);
  EXPECT_EQ(MinY, -180);
  EXPECT_EQ(MaxY, 180);
  EXPECT_GT(NearestToHalf, 0.0004);
}

class EdgeDrawing : public ::testing::Test {
protected:
  // The scripted display must be in place before InitGraph detects one; TearDown undoes the two in
  // reverse order.
  void SetUp() override {
    UseScriptedDisplay();
    int16_t Driver = DetectDisplay, Mode = 0;
    InitGraph(Driver, Mode, "");
  }
  void TearDown() override {
    CloseGraph();
    StopScriptedDisplay();
  }
};

TEST_F(EdgeDrawing, ZeroCoordinatesDrawOnlyTheViewportOrigin) {
  for (int K = 1; K <= 8; ++K)
    ViewX[K] = ViewY[K] = 0;
  SetViewPort(250, 200, 350, 300, false);
  DrawCubeEdges(10);
  // With all corners at zero every edge shrinks to one point, so exactly one pixel may be nonzero.
  EXPECT_EQ(std::count(Screen.Pixels.begin(), Screen.Pixels.end(), 0),
            static_cast<long>(Screen.Pixels.size()) - 1);
  EXPECT_EQ(Screen.At(250, 200), 10);
}

} // namespace
