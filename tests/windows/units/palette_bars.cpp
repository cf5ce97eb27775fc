// The sixteen colours of the palette as bars 40 pixels wide across the screen, colour 0 on the
// left, shown in the Windows window until the program is ended: what the test reads back from
// the screen is the palette as the window shows it.
#include "app/displays.h"
#include "platform/console/console.h"
#include "platform/console/runtime.h"
#include "platform/graph/graph.h"

int main() {
  StartRuntime();
  SetDetectionOrder(SystemDisplays());
  int16_t Driver = DetectDisplay, Mode = 0;
  InitGraph(Driver, Mode, "");
  for (int16_t Colour = 0; Colour < 16; ++Colour) {
    SetColor(Colour);
    for (int16_t X = Colour * 40; X < Colour * 40 + 40; ++X)
      Line(X, 0, X, 479);
  }
  for (;;)
    Delay(10000);
}
