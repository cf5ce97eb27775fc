// The cube's corners and the viewing transformation, against worked values.
#include "cube/geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Point {
  Real X, Y, Z;
};

// The two builders take no arguments and work from the globals, so the half size, eye distance and
// angles must be set before they run.
void SetScene(Real Angle) {
  HalfSize = 100;
  EyeDistance = 1360;
  Theta = Phi = Angle;
  SetCubeCorners();
  BuildViewMatrix();
}

void TransformCorners() {
  for (CornerNumber I = 1; I <= 8; ++I)
    TransformPoint(ModelX[I], ModelY[I], ModelZ[I], I);
}

// Borrows slot 1 of the view arrays, so it overwrites what TransformCorners left there for corner
// 1; the result is returned as a copy.
Point Transformed(Real X, Real Y, Real Z) {
  TransformPoint(X, Y, Z, 1);
  return {ViewX[1], ViewY[1], ViewZ[1]};
}

TEST(ViewMatrix, AtAngleZeroIsAReflectedQuarterTurnBehindTheEyeDistance) {
  SetScene(0);
  // Exact comparison works here because sin 0 and cos 0 are exactly 0 and 1. The table counts from
  // 0, the matrix from 1.
  const Real Expected[4][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}, {0, 0, 1360}};
  for (int R = 1; R <= 4; ++R)
    for (int C = 1; C <= 3; ++C)
      EXPECT_EQ(ViewMatrix[R][C], Expected[R - 1][C - 1]) << "M(" << R << "," << C << ")";
}

TEST(ViewMatrix, AtOneHundredRadiansMatchesTheWorkedRows) {
  SetScene(100);
  // With sin 100 = -0.506366 and cos 100 = 0.862319, the first row is -sin, -cos * cos, -cos *
  // sin. The tolerance of 5e-7 is half a unit of the sixth decimal written here.
  const Real Expected[4][3] = {{0.506366, -0.743594, 0.436649},
                               {0.862319, 0.436649, -0.256406},
                               {0, -0.506366, -0.862319},
                               {0, 0, 1360}};
  for (int R = 1; R <= 4; ++R)
    for (int C = 1; C <= 3; ++C)
      EXPECT_NEAR(ViewMatrix[R][C], Expected[R - 1][C - 1], 5e-7) << "M(" << R << "," << C << ")";
}

TEST(TransformPoint, CornersAtAngleZero) {
  SetScene(0);
  TransformCorners();
  // Eye x is model y, eye y is minus model x, depth is 1360 minus model z.
  const Point Expected[8] = {{-100, -100, 1460}, {100, -100, 1460},  {100, 100, 1460},
                             {-100, 100, 1460},  {-100, -100, 1260}, {100, -100, 1260},
                             {100, 100, 1260},   {-100, 100, 1260}};
  for (int K = 1; K <= 8; ++K) {
    EXPECT_EQ(ViewX[K], Expected[K - 1].X) << "corner " << K;
    EXPECT_EQ(ViewY[K], Expected[K - 1].Y) << "corner " << K;
    EXPECT_EQ(ViewZ[K], Expected[K - 1].Z) << "corner " << K;
  }
}

TEST(TransformPoint, CornersAtOneHundredRadians) {
  SetScene(100);
  TransformCorners();
  // Corner 1 is (100, -100, -100) in the model, so its eye x is 100 * 0.506366 - 100 * 0.862319 =
  // -35.5953.
  const Point Expected[8] = {{-35.5953, -67.3877, 1515.5374},  {136.8685, 19.9420, 1464.2561},
                             {35.5953, 168.6608, 1376.9264},   {-136.8685, 81.3311, 1428.2076},
                             {-35.5953, -168.6608, 1343.0736}, {136.8685, -81.3311, 1291.7924},
                             {35.5953, 67.3877, 1204.4626},    {-136.8685, -19.9420, 1255.7439}};
  for (int K = 1; K <= 8; ++K) {
    EXPECT_NEAR(ViewX[K], Expected[K - 1].X, 5e-5) << "corner " << K;
    EXPECT_NEAR(ViewY[K], Expected[K - 1].Y, 5e-5) << "corner " << K;
    EXPECT_NEAR(ViewZ[K], Expected[K - 1].Z, 5e-5) << "corner " << K;
  }
}

TEST(TransformPoint, ModelOriginGoesToEyeDistanceAndTheEyeToTheOrigin) {
  for (const Real Angle : {0.0, 100.0, 4200.0, 8900.0}) {
    SetScene(Angle);
    // At the origin only the translation row is left, so the result is exact at any angle.
    const Point Origin = Transformed(0, 0, 0);
    EXPECT_EQ(Origin.X, 0);
    EXPECT_EQ(Origin.Y, 0);
    EXPECT_EQ(Origin.Z, 1360);
    const Real D = EyeDistance;
    // The eye lies D from the origin in the direction the two angles give. The rotation turns that
    // into a depth of -D, which the translation of 1360 cancels up to rounding.
    const Point Eye = Transformed(D * std::cos(Theta) * std::sin(Phi),
                                  D * std::sin(Theta) * std::sin(Phi), D * std::cos(Phi));
    EXPECT_NEAR(Eye.X, 0, 1e-9) << Angle;
    EXPECT_NEAR(Eye.Y, 0, 1e-9) << Angle;
    EXPECT_NEAR(Eye.Z, 0, 1e-9) << Angle;
  }
}

TEST(TransformPoint, IgnoresTheFourthColumn) {
  SetScene(100);
  const Point Before = Transformed(30, -40, 50);
  // The matrix is not rebuilt between the two calls, so the large values are still in column 4
  // when the second one runs.
  for (int R = 1; R <= 4; ++R)
    ViewMatrix[R][4] = 1e6 * R;
  const Point After = Transformed(30, -40, 50);
  EXPECT_EQ(Before.X, After.X);
  EXPECT_EQ(Before.Y, After.Y);
  EXPECT_EQ(Before.Z, After.Z);
}

TEST(TransformPoint, DepthStaysWithinTheCubesReachOverTheNinetyOrientations) {
  Real Nearest = 1e9, Farthest = -1e9;
  int NearestCorner = 0, NearestStep = 0, FarthestCorner = 0, FarthestStep = 0;
  for (int Step = 0; Step < 90; ++Step) {
    SetScene(100.0 * Step);
    TransformCorners();
    for (int K = 1; K <= 8; ++K) {
      // Distances are preserved: every corner stays 100 * sqrt(3) from the cube's centre.
      EXPECT_NEAR(std::hypot(ViewX[K], ViewY[K], ViewZ[K] - 1360), 100 * std::sqrt(3.0), 1e-9);
      // Strict comparisons keep the first step and corner to reach an extreme.
      if (ViewZ[K] < Nearest)
        Nearest = ViewZ[K], NearestCorner = K, NearestStep = Step;
      if (ViewZ[K] > Farthest)
        Farthest = ViewZ[K], FarthestCorner = K, FarthestStep = Step;
    }
  }
  // The extremes lie 172.2347 either side of 1360, just inside the limit of 173.2051. They fall in
  // the same step because corners 4 and 6 are opposite each other.
  EXPECT_NEAR(Nearest, 1187.7653, 5e-5);
  EXPECT_EQ(NearestCorner, 6);
  EXPECT_EQ(NearestStep, 22);
  EXPECT_NEAR(Farthest, 1532.2347, 5e-5);
  EXPECT_EQ(FarthestCorner, 4);
  EXPECT_EQ(FarthestStep, 22);
}

} // namespace
