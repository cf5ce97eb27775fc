/*
 * Runs the cube's frame loop on globals shared with the geometry and projection code. A picture is
 * erased by redrawing its edges in EraseColor, so the projected corners must stay unchanged until
 * that pass is over.
 */
#include "app/animation.h"

#include "cube/geometry.h"
#include "cube/projection.h"
#include "platform/console/console.h"
#include "platform/graph/graph.h"

int16_t GraphDriver;
int16_t GraphMode;
const std::string DriverPath; // empty: the current directory
int16_t ThetaCount, PhiCount;

void AdvanceAngles() {
  ThetaCount = ThetaCount + 1;
  PhiCount = PhiCount + 1;
  if (ThetaCount == CounterWrap)
    ThetaCount = 0;
  if (PhiCount == CounterWrap)
    PhiCount = 0;
  // The largest count, 89, gives 8900 radians; the next call wraps it to 0.
  Theta = static_cast<Real>(AngleStep * ThetaCount);
  Phi = static_cast<Real>(AngleStep * PhiCount);
}

void DrawFrame() {
  DrawCubeEdges(EraseColor);
  HalfSize = 100;
  EyeDistance = 1360;
  AdvanceAngles();
  SetCubeCorners();
  BuildViewMatrix();
  ProjectCorners();
  SetViewPort(CubeViewport.X1, CubeViewport.Y1, CubeViewport.X2, CubeViewport.Y2,
              CubeViewport.Clip);
  DrawCubeEdges(CubeColor);
}

void RunAnimation() {
  GraphDriver = DetectDisplay;
  InitGraph(GraphDriver, GraphMode, DriverPath);
  ThetaCount = 0;
  PhiCount = 0;
  ScreenDistance = 1400;
  do {
    DrawFrame();
    Delay(FrameDelay);
  } while (!KeyPressed());
  CloseGraph();
}
