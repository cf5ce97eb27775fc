// picture_match SCREENSHOT.ppm FRAME.ppm LEFT TOP: whether the screenshot shows the frame
// pixel for pixel with its top left corner at (LEFT, TOP), each colour as a terminal shows it
// after sixel's whole percentages: a channel V shows as round(round(V * 100 / 255) * 2.55).
// Exit status 0 when it does; otherwise the number of pixels that differ and the first one.
#include "tests/support/ppm_picture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

using Picture = PpmPicture;

int Shown(int Channel) {
  const long Percent = std::lround(Channel * 100.0 / 255);
  return static_cast<int>(std::lround(Percent * 2.55));
}

} // namespace

int main(int argc, char **argv) {
  Picture Screenshot, Frame;
  if (argc != 5 || !ReadPpm(argv[1], Screenshot) || !ReadPpm(argv[2], Frame)) {
    std::cerr << "usage: picture_match SCREENSHOT.ppm FRAME.ppm LEFT TOP\n";
    return 2;
  }
  const int Left = std::atoi(argv[3]), Top = std::atoi(argv[4]);
  if (Left + Frame.Width > Screenshot.Width || Top + Frame.Height > Screenshot.Height) {
    std::cerr << "the frame does not fit the screenshot\n";
    return 1;
  }
  long Differ = 0;
  for (int Y = 0; Y < Frame.Height; ++Y)
    for (int X = 0; X < Frame.Width; ++X) {
      const unsigned char *Want = &Frame.Rgb[(static_cast<size_t>(Y) * Frame.Width + X) * 3];
      const unsigned char *Got =
          &Screenshot.Rgb[(static_cast<size_t>(Top + Y) * Screenshot.Width + Left + X) * 3];
      bool Same = true;
      for (int C = 0; C < 3; ++C)
        Same = Same && Got[C] == Shown(Want[C]);
      if (!Same && Differ++ == 0)
        std::fprintf(stderr,
                     "first difference at (%d, %d): #%02X%02X%02X, expected #%02X%02X%02X\n", X, Y,
                     Got[0], Got[1], Got[2], Shown(Want[0]), Shown(Want[1]), Shown(Want[2]));
    }
  if (Differ)
    std::cerr << Differ << " pixels differ\n";
  return Differ ? 1 : 0;
}
