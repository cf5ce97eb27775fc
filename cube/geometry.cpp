#include "cube/geometry.h"

#include <cmath>

Real HalfSize;
Real EyeDistance;
Real Theta, Phi;
CornerArray ModelX, ModelY, ModelZ;
CornerArray ViewX, ViewY, ViewZ;
IndexedArray<MatrixRow, 1, 4> ViewMatrix;

namespace {

void SetCorner(int K, Real X, Real Y, Real Z) {
  ModelX[K] = X;
  ModelY[K] = Y;
  ModelZ[K] = Z;
}

} // namespace

void SetCubeCorners() {
  const Real H = HalfSize;
  // Corners 1 to 4 run around the face z = -h, corners 5 to 8 around z = +h in the same sense.
  SetCorner(1, +H, -H, -H);
  SetCorner(2, +H, +H, -H);
  SetCorner(3, -H, +H, -H);
  SetCorner(4, -H, -H, -H);
  SetCorner(5, +H, -H, +H);
  SetCorner(6, +H, +H, +H);
  SetCorner(7, -H, +H, +H);
  SetCorner(8, -H, -H, +H);
}

void BuildViewMatrix() {
  const Real SinTheta = std::sin(Theta), CosTheta = std::cos(Theta);
  const Real SinPhi = std::sin(Phi), CosPhi = std::cos(Phi);
  auto &M = ViewMatrix;
  M[1][1] = -SinTheta;
  M[1][2] = CosTheta * (-CosPhi);
  M[1][3] = CosTheta * (-SinPhi);
  M[2][1] = CosTheta;
  M[2][2] = SinTheta * (-CosPhi);
  M[2][3] = SinTheta * (-SinPhi);
  M[3][1] = 0;
  M[3][2] = SinPhi;
  M[3][3] = -CosPhi;
  M[4][1] = 0;
  M[4][2] = 0;
  M[4][3] = EyeDistance;
}

namespace {

// One column of (x, y, z, 1) x ViewMatrix, products formed z first, sums grouped left to right.
Real TransformColumn(Real X, Real Y, Real Z, int C) {
  const auto &M = ViewMatrix;
  const Real ZTerm = Z * M[3][C];
  const Real YTerm = Y * M[2][C];
  const Real XTerm = X * M[1][C];
  return ((XTerm + YTerm) + ZTerm) + M[4][C];
}

} // namespace

void TransformPoint(Real X, Real Y, Real Z, CornerNumber I) {
  ViewX[I] = TransformColumn(X, Y, Z, 1);
  ViewY[I] = TransformColumn(X, Y, Z, 2);
  ViewZ[I] = TransformColumn(X, Y, Z, 3);
}
