// The perspective projection, the conversion to screen coordinates and the edge drawing.
#include "cube/projection.h"

#include "platform/graph/graph.h"
#include "tests/support/scripted_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

struct ScreenPoint {
  int X, Y;
  bool operator==(const ScreenPoint &) const = default;
};

void ProjectAt(int Count) {
  HalfSize = 100;
  EyeDistance = 1360;
  ScreenDistance = 1400;
  Theta = Phi = 100.0 * Count;
  SetCubeCorners();
  BuildViewMatrix();
  ProjectCorners();
}

ScreenPoint ScreenCorner(int K) {
  return {ToScreenCoordinate(ViewX[K]), ToScreenCoordinate(ViewY[K])};
}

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
  const struct {
    int Count;
    ScreenPoint Corners[8];
  } Cases[] = {
      {0,
       {{-96, -96},
        {96, -96},
        {96, 96},
        {-96, 96},
        {-111, -111},
        {111, -111},
        {111, 111},
        {-111, 111}}},
      {1,
       {{-33, -62},
        {131, 19},
        {36, 171},
        {-134, 80},
        {-37, -176},
        {148, -88},
        {41, 78},
        {-153, -22}}},
      {81,
       {{-135, -66},
        {-29, -173},
        {139, -98},
        {24, -4},
        {-147, 103},
        {-31, 6},
        {152, 74},
        {26, 159}}},
  };
  for (const auto &Case : Cases) {
    ProjectAt(Case.Count);
    for (int K = 1; K <= 8; ++K)
      EXPECT_EQ(ScreenCorner(K), Case.Corners[K - 1]) << "count " << Case.Count << " corner " << K;
  }
}

TEST(ProjectCorners, KeepsDepthAndProjectsFromTheEyeAxis) {
  ProjectAt(0);
  EXPECT_NEAR(ViewX[1], -95.8904, 5e-5);
  EXPECT_NEAR(ViewY[5], -111.1111, 5e-5);
  EXPECT_EQ(ViewZ[1], 1460);
  EXPECT_EQ(ViewZ[5], 1260);
  EXPECT_EQ(VertexIndex, 9);
}

TEST(ProjectCorners, NinetyOrientationsStayInReachAndClearOfHalves) {
  int MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;
  Real NearestToHalf = 1;
  for (int Count = 0; Count < 90; ++Count) {
    ProjectAt(Count);
    for (int K = 1; K <= 8; ++K) {
      const ScreenPoint P = ScreenCorner(K);
      MinX = std::min(MinX, P.X), MaxX = std::max(MaxX, P.X);
      MinY = std::min(MinY, P.Y), MaxY = std::max(MaxY, P.Y);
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
  void SetUp() override {
    UseScriptedDisplay();
    int16_t Driver = Detect, Mode = 0;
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
  EXPECT_EQ(GetColor(), 10);
  EXPECT_EQ(std::count(Screen.Pixels.begin(), Screen.Pixels.end(), 0),
            static_cast<long>(Screen.Pixels.size()) - 1);
  EXPECT_EQ(Screen.At(250, 200), 10);
}

TEST_F(EdgeDrawing, EveryCornerIsTheEndOfThreeEdgesAndEveryPictureCornerIsLit) {
  int Ends[9] = {};
  for (int L = 1; L <= 12; ++L)
    ++Ends[CubeEdges[L].From], ++Ends[CubeEdges[L].To];
  for (int K = 1; K <= 8; ++K)
    EXPECT_EQ(Ends[K], 3) << "corner " << K;

  ProjectAt(1);
  SetViewPort(250, 200, 350, 300, false);
  DrawCubeEdges(10);
  for (int K = 1; K <= 8; ++K) {
    const ScreenPoint P = ScreenCorner(K);
    EXPECT_EQ(Screen.At(250 + P.X, 200 + P.Y), 10) << "corner " << K;
  }
}

} // namespace
