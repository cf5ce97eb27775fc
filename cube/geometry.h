// The cube model and the viewing transformation: the eight corners of the cube, the 4x4 matrix
// that carries model coordinates into the eye's frame, and its application to one point.
#pragma once

#include "cube/real.h"

#include <cstdint>

using CornerNumber = int16_t;
using CornerArray = IndexedArray<Real, 1, 8>;
using MatrixRow = IndexedArray<Real, 1, 4>;

extern Real HalfSize;    // half the cube's edge: 100
extern Real EyeDistance; // eye to model origin: 1360
extern Real Theta, Phi;  // viewing angles, radians

extern CornerArray ModelX, ModelY, ModelZ; // corners in model coordinates
extern CornerArray ViewX, ViewY, ViewZ;    // corners in eye coordinates (x, y later projected)
extern IndexedArray<MatrixRow, 1, 4> ViewMatrix; // row vectors: (x, y, z, 1) x ViewMatrix

// Writes the eight corners (+-HalfSize, +-HalfSize, +-HalfSize) in corner order.
void SetCubeCorners();

// Writes columns 1 to 3 of ViewMatrix for Theta, Phi and EyeDistance.
void BuildViewMatrix();

// Stores the eye coordinates of the model point (X, Y, Z) in slot I of ViewX, ViewY, ViewZ.
void TransformPoint(Real X, Real Y, Real Z, CornerNumber I);
