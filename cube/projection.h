// Perspective projection of the cube's corners and the drawing of its twelve edges.
#pragma once

#include "cube/geometry.h"

#include <cstdint>

struct Edge {
  CornerNumber From, To;
};

extern Real ScreenDistance;                       // eye to projection plane, in pixels: 1400
extern CornerNumber VertexIndex;                  // loop variable of ProjectCorners
extern const IndexedArray<Edge, 1, 12> CubeEdges; // the edges, in drawing order and direction

// Transforms each corner into eye coordinates and replaces ViewX, ViewY by its projection.
void ProjectCorners();

// Sets Colour and draws the twelve edges from ViewX, ViewY, relative to the current viewport.
void DrawCubeEdges(int16_t Colour);

// The nearest integer to V, halves away from zero, as a 16-bit screen coordinate.
int16_t ToScreenCoordinate(Real V);
