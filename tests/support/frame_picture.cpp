// Writes the screen the program must show after frame N (default 1) as a binary PPM on
// standard output: the reference picture for comparing what a display shows, pixel for pixel.
// It is worked out apart from the program, so a wrong picture cannot match it.
#include "tests/support/reference_picture.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
  const int Frame = argc > 1 ? std::atoi(argv[1]) : 1;
  if (Frame < 1)
    return 2;
  const Framebuffer Picture = ReferencePicture(Frame % 90);
  std::printf("P6\n%d %d\n255\n", Picture.Width, Picture.Height);
  for (const uint8_t Index : Picture.Pixels) {
    const Rgb Colour = ReferenceColour(Index);
    std::putchar(Colour.R);
    std::putchar(Colour.G);
    std::putchar(Colour.B);
  }
  return 0;
}
