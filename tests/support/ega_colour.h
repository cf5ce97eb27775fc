// The sixteen colours of the EGA and VGA text palette, worked out from the colour number as the
// hardware does: bits 4, 2 and 1 switch on red, green and blue at two thirds (0xAA), bit 8 adds
// one third (0x55) to every channel, and colour 6 is brown, its green at one third only.
#pragma once

#include <array>

inline std::array<int, 3> EgaColour(int Index) {
  const int Bright = Index & 8 ? 0x55 : 0;
  std::array<int, 3> C{Index & 4 ? 0xAA : 0, Index & 2 ? 0xAA : 0, Index & 1 ? 0xAA : 0};
  if (Index == 6)
    C[1] = 0x55;
  for (int &Channel : C)
    Channel += Bright;
  return C;
}
