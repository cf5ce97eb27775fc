#include "platform/graph/graph.h"

#include "platform/console/console.h"
#include "platform/console/runtime.h"
#include "platform/graph/display_adapter.h"
#include "platform/graph/framebuffer.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

// Set where the program is put together; until then no display is detected.
std::span<const DisplayAdapter *const> DetectionOrder;
const DisplayAdapter *Active; // null: not initialised
int16_t Result = RequestDone;

Viewport ViewPort;
int16_t Colour;

constexpr int16_t MaxColour = PaletteSize - 1;

[[noreturn]] void NotInitialised() {
  ConsoleWrite("Graphics Error: Graphics not initialized (use InitGraph)\n");
  Halt(1);
}

// Every drawing request needs graphics mode; without it the program cannot go on.
void RequireGraphics() {
  if (!Active)
    NotInitialised();
}

// Memory that cannot be had while graphics mode is entered, even for reporting the shortage as
// an exception, is graphics mode not entered: the display given back, the kernel's message.
void NoMemoryForGraphics() {
  if (Active)
    Active->Restore();
  NotInitialised();
}

void SetDefaults() {
  ViewPort = {0, 0, static_cast<int16_t>(Screen.Width - 1), static_cast<int16_t>(Screen.Height - 1),
              true};
  Colour = MaxColour;
}

// Bresenham's line from (X0, Y0) to (X1, Y1) in screen pixels, keeping only the pixels inside
// the rectangle (Left, Top)..(Right, Bottom), which lies within the framebuffer.
void PlotLine(int X0, int Y0, int X1, int Y1, int Left, int Top, int Right, int Bottom) {
  const int Dx = std::abs(X1 - X0), Sx = X0 < X1 ? 1 : -1;
  const int Dy = -std::abs(Y1 - Y0), Sy = Y0 < Y1 ? 1 : -1;
  const uint8_t Pixel = static_cast<uint8_t>(Colour);
  int Err = Dx + Dy;
  for (;;) {
    if (X0 >= Left && X0 <= Right && Y0 >= Top && Y0 <= Bottom)
      Screen.At(X0, Y0) = Pixel;
    if (X0 == X1 && Y0 == Y1)
      return;
    const int E2 = 2 * Err;
    if (E2 >= Dy) {
      Err += Dy;
      X0 += Sx;
    }
    if (E2 <= Dx) {
      Err += Dx;
      Y0 += Sy;
    }
  }
}

} // namespace

void SetDetectionOrder(std::span<const DisplayAdapter *const> Adapters) {
  DetectionOrder = Adapters;
}

const DisplayAdapter *ActiveDisplay() {
  return Active;
}

void InitGraph(int16_t &GraphDriver, int16_t &GraphMode, const std::string & /*DriverPath*/) {
  const std::new_handler Before = std::set_new_handler(NoMemoryForGraphics);
  for (const DisplayAdapter *Adapter : DetectionOrder) {
    // The framebuffer exists before the surface opens, so the adapter can size its own
    // presentation buffers from it.
    Screen.Width = Adapter->Width;
    Screen.Height = Adapter->Height;
    Screen.Pixels.assign(static_cast<size_t>(Screen.Width) * Screen.Height, 0);
    Active = Adapter;
    if (Adapter->Open()) {
      GraphDriver = BuiltInDriver;
      GraphMode = BuiltInMode;
      SetDefaults();
      Result = RequestDone;
      std::set_new_handler(Before);
      return;
    }
    Active = nullptr;
  }
  std::set_new_handler(Before);
  Screen = Framebuffer{};
  GraphDriver = NoDisplayFound;
  Result = NoDisplayFound;
}

void CloseGraph() {
  if (!Active)
    return;
  Active->Close();
  Active = nullptr;
  Screen = Framebuffer{};
}

void SetViewPort(int16_t X1, int16_t Y1, int16_t X2, int16_t Y2, bool Clip) {
  RequireGraphics();
  if (X1 < 0 || Y1 < 0 || X1 > X2 || Y1 > Y2 || X2 >= Screen.Width || Y2 >= Screen.Height) {
    Result = RequestRefused;
    return;
  }
  ViewPort = {X1, Y1, X2, Y2, Clip};
  Result = RequestDone;
}

void SetColor(int16_t NewColour) {
  RequireGraphics();
  if (NewColour < 0 || NewColour > MaxColour) {
    Result = RequestRefused;
    return;
  }
  Colour = NewColour;
  Result = RequestDone;
}

void Line(int16_t X1, int16_t Y1, int16_t X2, int16_t Y2) {
  RequireGraphics();
  const Viewport &V = ViewPort;
  const int Right = V.Clip ? V.X2 : Screen.Width - 1;
  const int Bottom = V.Clip ? V.Y2 : Screen.Height - 1;
  const int Left = V.Clip ? V.X1 : 0;
  const int Top = V.Clip ? V.Y1 : 0;
  PlotLine(V.X1 + X1, V.Y1 + Y1, V.X1 + X2, V.Y1 + Y2, Left, Top, Right, Bottom);
}

int16_t LastResult() {
  return Result;
}

bool GraphicsActive() {
  return Active != nullptr;
}

Viewport CurrentViewport() {
  return ViewPort;
}
