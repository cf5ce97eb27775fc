// sixel_frames N: writes on standard output what the sixel picture sends for the blank screen
// at open and then frames 1 to N, as the real frame loop draws them, with the alternate screen
// and sixel display mode around it: a whole run's presentations without its pauses.
#include "platform/terminal/encoders/sixel.h"
#include "tests/support/scripted_display.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
  const int Frames = argc > 1 ? std::atoi(argv[1]) : 0;
  if (Frames < 1)
    return 2;
  const std::vector<Framebuffer> Shown = ShownFrames(Frames);
  std::fputs("\x1b[?1049h\x1b[?25l\x1b[?80h", stdout);
  SixelCanvas Canvas;
  Framebuffer Blank = Shown.front();
  LayOutSixel(Canvas, {.Width = Blank.Width, .Height = Blank.Height});
  std::fill(Blank.Pixels.begin(), Blank.Pixels.end(), 0);
  WriteSixel(Canvas, Blank);
  std::fwrite(Canvas.Out.data(), 1, Canvas.Out.size(), stdout);
  for (const Framebuffer &Frame : Shown) {
    WriteSixel(Canvas, Frame);
    std::fwrite(Canvas.Out.data(), 1, Canvas.Out.size(), stdout);
  }
  return 0;
}
