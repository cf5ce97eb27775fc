// Writes the text an 80 x 24 terminal must show after frame N, as the terminal's own capture of
// its screen gives it: the reference picture in braille, worked out here apart from the program.
// The 640 x 480 screen fits the text area's 160 x 96 dots as 128 x 96 square dots, each of 5 x 5
// pixels and lit when any of them is; 2 x 4 dots make a cell, so the picture is 64 x 24 cells,
// centred from column 9. A cell without a lit dot is a blank, and a line ends at its last
// character that is not one.
#include "tests/support/reference_picture.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int Columns = 80, Rows = 24, DotSize = 5, CellsWide = 64, FirstColumn = 8;

bool DotLit(const Framebuffer &Picture, int DotX, int DotY) {
  for (int Y = DotY * DotSize; Y < (DotY + 1) * DotSize; ++Y)
    for (int X = DotX * DotSize; X < (DotX + 1) * DotSize; ++X)
      if (Picture.At(X, Y))
        return true;
  return false;
}

// The Unicode braille pattern for dots 1 to 8: down the left column (1, 2, 3), down the right
// one (4, 5, 6), then the bottom row (7 left, 8 right).
constexpr int DotNumber[4][2] = {{1, 4}, {2, 5}, {3, 6}, {7, 8}};

std::string Cell(const Framebuffer &Picture, int CellX, int CellY) {
  int Pattern = 0;
  for (int Row = 0; Row < 4; ++Row)
    for (int Column = 0; Column < 2; ++Column)
      if (DotLit(Picture, CellX * 2 + Column, CellY * 4 + Row))
        Pattern |= 1 << (DotNumber[Row][Column] - 1);
  if (!Pattern)
    return " ";
  const int CodePoint = 0x2800 + Pattern; // three bytes in UTF-8
  return {static_cast<char>(0xE0 | CodePoint >> 12),
          static_cast<char>(0x80 | (CodePoint >> 6 & 0x3F)),
          static_cast<char>(0x80 | (CodePoint & 0x3F))};
}

} // namespace

int main(int argc, char **argv) {
  const int Frame = argc > 1 ? std::atoi(argv[1]) : 1;
  if (Frame < 1)
    return 2;
  const Framebuffer Picture = ReferencePicture(Frame % 90);
  static_assert(FirstColumn * 2 + CellsWide == Columns && CellsWide * 2 * DotSize == 640 &&
                Rows * 4 * DotSize == 480);
  for (int Y = 0; Y < Rows; ++Y) {
    std::string Line(FirstColumn, ' ');
    for (int X = 0; X < CellsWide; ++X)
      Line += Cell(Picture, X, Y);
    Line.erase(Line.find_last_not_of(' ') + 1);
    std::printf("%s\n", Line.c_str());
  }
  return 0;
}
