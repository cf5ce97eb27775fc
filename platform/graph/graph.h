// The graphics kernel: graphics mode on a detected display adapter, the viewport, the drawing
// colour, lines, and the result of the last request.
#pragma once

#include <cstdint>
#include <string>

// The value of GraphDriver that asks InitGraph to detect the display.
constexpr int16_t DetectDisplay = 0;

// What InitGraph reports in GraphDriver and GraphMode once graphics mode is on: the displays are
// all built in and each offers the one mode, of 16 colours.
constexpr int16_t BuiltInDriver = 1;
constexpr int16_t BuiltInMode = 1;

// Results of the kernel's requests. A failed InitGraph also leaves its result in GraphDriver.
constexpr int16_t RequestDone = 0;
constexpr int16_t NoDisplayFound = -2;  // no built-in display can be opened here
constexpr int16_t RequestRefused = -11; // a viewport or colour the mode does not have

// A viewport: its corners in screen pixels, and whether lines are cut at its edges.
struct Viewport {
  int16_t X1, Y1, X2, Y2;
  bool Clip;
};

// Detects a display, opens its surface and enters graphics mode with the drawing defaults.
// On failure GraphDriver holds the negative result and the kernel stays not initialised.
// No driver file is loaded: the displays are built in and DriverPath is not consulted.
void InitGraph(int16_t &GraphDriver, int16_t &GraphMode, const std::string &DriverPath);

// Leaves graphics mode and gives the display back as it was before InitGraph.
void CloseGraph();

// Sets the viewport; refused when the rectangle does not fit the mode.
void SetViewPort(int16_t X1, int16_t Y1, int16_t X2, int16_t Y2, bool Clip);

// Sets the drawing colour of the following lines; refused outside the palette.
void SetColor(int16_t Colour);

// Draws a line from (X1, Y1) to (X2, Y2), relative to the viewport, in the drawing colour.
void Line(int16_t X1, int16_t Y1, int16_t X2, int16_t Y2);

// The result of the last InitGraph, SetViewPort or SetColor.
int16_t LastResult();

// Whether graphics mode is on, and its viewport.
bool GraphicsActive();
Viewport CurrentViewport();
