// The graphics kernel: graphics mode on a detected display adapter, the viewport, the drawing
// colour, lines, and the result code of the last request.
#pragma once

#include <cstdint>
#include <string>

// Result codes, as the kernel records them.
constexpr int16_t grOk = 0;
constexpr int16_t grNotDetected = -2;
constexpr int16_t grError = -11;

constexpr int16_t Detect = 0; // GraphDriver value that asks InitGraph to detect the adapter
constexpr int16_t VGA = 9;    // the driver of every built-in display
constexpr int16_t VGAHi = 2;  // its mode: 640 x 480, 16 colours

// Line styles and write modes; the kernel draws solid lines in copy mode.
constexpr int16_t SolidLn = 0;
constexpr int16_t NormWidth = 1;
constexpr int16_t CopyPut = 0;

struct ViewPortType {
  int16_t X1, Y1, X2, Y2;
  bool Clip;
};

// Detects an adapter, opens its surface and enters graphics mode with the drawing defaults.
// On failure GraphDriver holds the negative result and the kernel stays not initialised.
// No driver file is loaded: the adapters are built in and DriverPath is not consulted.
void InitGraph(int16_t &GraphDriver, int16_t &GraphMode, const std::string &DriverPath);

// Leaves graphics mode and gives the display back as it was before InitGraph.
void CloseGraph();

// Sets the viewport; refused with grError when the rectangle does not fit the mode.
void SetViewPort(int16_t X1, int16_t Y1, int16_t X2, int16_t Y2, bool Clip);

// Sets the drawing colour of the following lines.
void SetColor(int16_t Colour);

// Draws a line from (X1, Y1) to (X2, Y2), relative to the viewport, in the drawing colour.
void Line(int16_t X1, int16_t Y1, int16_t X2, int16_t Y2);

// The result of the last request; reading it resets it to grOk.
int16_t GraphResult();

// The drawing state, for whoever needs to look at it.
bool GraphicsActive();
ViewPortType GetViewSettings();
int16_t GetColor();
int16_t GetBkColor();
int16_t GetMaxColor();
int16_t GetX();
int16_t GetY();
int16_t GetLineStyle();
int16_t GetLineThickness();
int16_t GetWriteMode();
