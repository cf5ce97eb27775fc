// A screenshot as a binary PPM file (P6, 8 bits a channel), as the end-to-end tests take them.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct PpmPicture {
  int Width = 0, Height = 0;
  std::vector<unsigned char> Rgb;
  // The pixel at (X, Y) as 0xRRGGBB.
  long At(int X, int Y) const {
    const unsigned char *P = &Rgb[(static_cast<size_t>(Y) * Width + X) * 3];
    return P[0] << 16 | P[1] << 8 | P[2];
  }
};

// False when Path is no whole P6 file of 8-bit channels.
inline bool ReadPpm(const char *Path, PpmPicture &P) {
  std::ifstream In(Path, std::ios::binary);
  std::string Magic;
  int Maximum = 0;
  if (!(In >> Magic >> P.Width >> P.Height >> Maximum) || Magic != "P6" || Maximum != 255)
    return false;
  In.get();
  P.Rgb.assign(std::istreambuf_iterator<char>(In), {});
  return P.Rgb.size() == static_cast<size_t>(P.Width) * P.Height * 3;
}
