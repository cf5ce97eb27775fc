#include "platform/terminal/encoders/ascii.h"

#include "platform/terminal/encoders/text_cells.h"

#include <bit>
#include <cmath>
#include <numbers>

namespace {

TextCanvas Canvas;

void AppendAscii(std::string &Out, uint8_t Dots) {
  Out += AsciiForDots(Dots);
}

void LayOut(const PictureLayout &Layout) {
  Canvas.AppendGlyph = AppendAscii;
  LayOutText(Canvas, Layout);
}

std::string_view Write(const Framebuffer &Screen) {
  WriteText(Canvas, Screen);
  return Canvas.Out;
}

void Release() {
  Canvas = TextCanvas{};
}

} // namespace

// The dots are square, so the lit dots' spread gives the direction of the line through them:
// the angle of the principal axis of their second moments. A slash in a cell twice as high as
// wide leans at about 63 degrees, so the borders between -, / or \ and | lie half-way, near 30
// and 75 degrees. Dots spread alike in every direction are lines that cross.
char AsciiForDots(uint8_t Dots) {
  const int Count = std::popcount(Dots);
  if (Count == 0)
    return ' ';
  if (Count >= 6)
    return '#';
  int SumX = 0, SumY = 0, SumXX = 0, SumYY = 0, SumXY = 0;
  for (int Row = 0; Row < 4; ++Row)
    for (int Column = 0; Column < 2; ++Column)
      if (Dots & DotBit[Row][Column]) {
        SumX += Column;
        SumY += Row;
        SumXX += Column * Column;
        SumYY += Row * Row;
        SumXY += Column * Row;
      }
  // Second moments about the centre, times Count squared; y runs down the cell.
  const int Cxx = Count * SumXX - SumX * SumX;
  const int Cyy = Count * SumYY - SumY * SumY;
  const int Cxy = Count * SumXY - SumX * SumY;
  const bool Low = 2 * SumY >= 3 * Count; // the dots' centre is in the lower half
  if (Count == 1)
    return Low ? '.' : '\'';
  const double Half = (Cxx - Cyy) / 2.0, Spread = std::hypot(Half, static_cast<double>(Cxy));
  const double Mean = (Cxx + Cyy) / 2.0;
  if (Mean - Spread > (Mean + Spread) / 2)
    return '+';
  const double Degrees = std::atan2(2.0 * Cxy, Cxx - Cyy) / 2 * 180 / std::numbers::pi;
  if (std::abs(Degrees) < 30)
    return 4 * SumY >= 10 * Count ? '_' : '-'; // '_' for a line in the bottom row
  if (std::abs(Degrees) > 75)
    return '|';
  return Degrees > 0 ? '\\' : '/';
}

const PictureEncoder AsciiPicture = {
    .LayOut = LayOut, .Write = Write, .Enter = "", .Leave = "", .Release = Release};
