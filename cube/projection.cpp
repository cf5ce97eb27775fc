/*
 * Turns the model corners into screen positions and joins them with lines. ProjectCorners
 * overwrites ViewX and ViewY, while DrawCubeEdges only reads them, so one projection can be drawn
 * repeatedly in different colours.
 */
#include "cube/projection.h"

#include "platform/graph/graph.h"

#include <cmath>

Real ScreenDistance;
CornerNumber VertexIndex;

const IndexedArray<Edge, 1, 12> CubeEdges = {{
    {1, 2},
    {2, 3},
    {3, 4},
    {4, 1}, // the face z = -HalfSize
    {5, 6},
    {6, 7},
    {7, 8},
    {8, 5}, // the face z = +HalfSize, same sense
    {1, 5},
    {2, 6},
    {3, 7},
    {4, 8}, // corner k to corner k + 4
}};

void ProjectCorners() {
  for (VertexIndex = 1; VertexIndex <= 8; ++VertexIndex) {
    const CornerNumber I = VertexIndex;
    TransformPoint(ModelX[I], ModelY[I], ModelZ[I], I);
    // With ScreenDistance 1400, x = 100 at depth 1360 becomes 102.9, drawn at 103.
    ViewX[I] = (ScreenDistance * ViewX[I]) / ViewZ[I];
    ViewY[I] = (ScreenDistance * ViewY[I]) / ViewZ[I];
  }
}

void DrawCubeEdges(int16_t Colour) {
  SetColor(Colour);
  for (int L = 1; L <= 12; ++L) {
    const Edge E = CubeEdges[L];
    const int16_t X1 = ToScreenCoordinate(ViewX[E.From]);
    const int16_t Y1 = ToScreenCoordinate(ViewY[E.From]);
    const int16_t X2 = ToScreenCoordinate(ViewX[E.To]);
    const int16_t Y2 = ToScreenCoordinate(ViewY[E.To]);
    Line(X1, Y1, X2, Y2);
  }
}

int16_t ToScreenCoordinate(Real V) {
  // Rounding the magnitude keeps halves symmetric: -2.5 gives -3, where floor(V + 0.5) would give
  // -2.
  const int32_t N = static_cast<int32_t>(std::copysign(std::floor(std::fabs(V) + 0.5), V));
  return static_cast<int16_t>(N);
}
