// screen_check SHOT.ppm BORDER [FRAME.ppm [SCALE]]: whether a terminal's window shows cube's
// screen as it must, in exact colours. The text area is where the window is not the BORDER
// colour (the terminal's own background, #RRGGBB, which the padding around the cells keeps).
// With FRAME, the text area shows the frame, each pixel a square of SCALE x SCALE (1 when not
// given), centred (the margins rounded down on the left and at the top), and #000000 around
// it; without, it shows only #000000 and lines of #55FF55. Exit status 0 when it does;
// otherwise what differs.
// A terminal that samples its images with linear interpolation (kitty since 0.32.2 does, with
// Mesa's software renderer a hair off the pixel centres here and there) may show a pixel of the
// frame moved a level or two toward a neighbour's colour. Such a pixel is taken as a blend, not
// as a difference, as long as blends are fewer than a tenth of the pixels shown exactly in
// #55FF55: a colour shown wrong everywhere, or a picture moved, scaled or cut, still differs.
#include "tests/support/ppm_picture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

using Picture = PpmPicture;

int Fail(const std::string &Why) {
  std::cerr << Why << "\n";
  return 1;
}

std::string Hex(long Colour) {
  char Text[8];
  std::snprintf(Text, sizeof Text, "#%06lX", Colour);
  return Text;
}

int Channel(long Colour, int Shift) {
  return static_cast<int>(Colour >> Shift & 0xFF);
}

// Whether Got is Want moved toward Neighbour by what sampling between the two gives at the
// most: a level for rounding and a sixty-fourth of the way, in every channel.
bool BlendOf(long Got, long Want, long Neighbour) {
  for (int Shift = 0; Shift <= 16; Shift += 8) {
    const int G = Channel(Got, Shift), W = Channel(Want, Shift), N = Channel(Neighbour, Shift);
    if (G < std::min(W, N) || G > std::max(W, N) || std::abs(G - W) > 1 + std::abs(N - W) / 64)
      return false;
  }
  return true;
}

} // namespace

int main(int argc, char **argv) {
  Picture Shot, Frame;
  if (argc < 3 || argc > 5 || !ReadPpm(argv[1], Shot) || argv[2][0] != '#' ||
      (argc >= 4 && !ReadPpm(argv[3], Frame))) {
    std::cerr << "usage: screen_check SHOT.ppm BORDER [FRAME.ppm [SCALE]]\n";
    return 2;
  }
  const int Scale = argc == 5 ? std::atoi(argv[4]) : 1;
  const long Border = std::strtol(argv[2] + 1, nullptr, 16);
  int Left = Shot.Width, Top = Shot.Height, Right = -1, Bottom = -1;
  for (int Y = 0; Y < Shot.Height; ++Y)
    for (int X = 0; X < Shot.Width; ++X)
      if (Shot.At(X, Y) != Border) {
        Left = std::min(Left, X);
        Right = std::max(Right, X);
        Top = std::min(Top, Y);
        Bottom = std::max(Bottom, Y);
      }
  if (Right < 0)
    return Fail("nothing but the terminal's background");
  const int Wide = Frame.Width * Scale, High = Frame.Height * Scale;
  if (!Frame.Rgb.empty() && (Left + Wide > Right + 1 || Top + High > Bottom + 1))
    return Fail("the text area is smaller than the frame");
  const int FrameLeft = (Right + 1 - Left - Wide) / 2, FrameTop = (Bottom + 1 - Top - High) / 2;
  // What the text area shows at (FrameX, FrameY) from the frame's top left: #000000 around it.
  const auto Expected = [&](int FrameX, int FrameY) {
    const bool InFrame = FrameX >= 0 && FrameX < Wide && FrameY >= 0 && FrameY < High;
    return InFrame ? Frame.At(FrameX / Scale, FrameY / Scale) : 0L;
  };
  const auto Blend = [&](long Got, long Want, int FrameX, int FrameY) {
    for (int Y = FrameY - 1; Y <= FrameY + 1; ++Y)
      for (int X = FrameX - 1; X <= FrameX + 1; ++X)
        if (BlendOf(Got, Want, Expected(X, Y)))
          return true;
    return false;
  };
  long Differ = 0, Lit = 0, Blends = 0;
  for (int Y = Top; Y <= Bottom; ++Y)
    for (int X = Left; X <= Right; ++X) {
      const long Got = Shot.At(X, Y);
      const int FrameX = X - Left - FrameLeft, FrameY = Y - Top - FrameTop;
      long Want = 0;
      if (!Frame.Rgb.empty())
        Want = Expected(FrameX, FrameY);
      else if (Got == 0x55FF55)
        Want = Got;
      Lit += Got == 0x55FF55;
      if (Got != Want && !Frame.Rgb.empty() && Blend(Got, Want, FrameX, FrameY)) {
        ++Blends;
        continue;
      }
      if (Got != Want && Differ++ == 0)
        std::cerr << "first difference at (" << X - Left << ", " << Y - Top << ") of the "
                  << Right + 1 - Left << " x " << Bottom + 1 - Top << " text area: " << Hex(Got)
                  << ", expected " << Hex(Want) << "\n";
    }
  if (Differ)
    return Fail(std::to_string(Differ) + " pixels differ");
  if (Lit == 0)
    return Fail("no line of #55FF55");
  if (Blends * 10 >= Lit)
    return Fail(std::to_string(Blends) + " pixels blended with a neighbour, " +
                std::to_string(Lit) + " shown exactly in #55FF55");
  return 0;
}
