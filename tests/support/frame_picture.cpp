// Writes the screen as the real frame loop shows it after frame N (default 1) as a binary PPM
// on standard output, through the palette: the reference picture for comparing what a display
// shows, pixel for pixel.
#include "tests/support/scripted_display.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
  const int Frame = argc > 1 ? std::atoi(argv[1]) : 1;
  if (Frame < 1)
    return 2;
  const Framebuffer Picture = ShownFrames(Frame).at(Frame - 1);
  std::printf("P6\n%d %d\n255\n", Picture.Width, Picture.Height);
  for (const uint8_t Index : Picture.Pixels) {
    const Rgb Colour = Palette[Index];
    std::putchar(Colour.R);
    std::putchar(Colour.G);
    std::putchar(Colour.B);
  }
  return 0;
}
