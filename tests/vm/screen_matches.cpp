// screen_matches SHOT.ppm WIDTH HEIGHT SCALE [FRAME]: whether a screen capture is frame FRAME
// (by default 1) in exact colours, each pixel SCALE x SCALE, centred on black in a WIDTH x
// HEIGHT mode. Exit status 0 when it is; otherwise what differs.
#include "tests/support/ppm_picture.h"
#include "tests/window/image.h"

#include <cstdlib>
#include <iostream>

int main(int argc, char **argv) {
  PpmPicture Shot;
  if ((argc != 5 && argc != 6) || !ReadPpm(argv[1], Shot)) {
    std::cerr << "usage: screen_matches SHOT.ppm WIDTH HEIGHT SCALE [FRAME]\n";
    return 2;
  }
  Image Got{Shot.Width, Shot.Height, {}};
  for (int Y = 0; Y < Shot.Height; ++Y)
    for (int X = 0; X < Shot.Width; ++X)
      Got.Pixels.push_back(static_cast<uint32_t>(Shot.At(X, Y)));
  const std::string Differs =
      Difference(Got, FramePicture(argc == 6 ? std::atoi(argv[5]) : 1, std::atoi(argv[4]),
                                   std::atoi(argv[2]), std::atoi(argv[3])));
  if (Differs.empty())
    return 0;
  std::cerr << Differs << "\n";
  return 1;
}
