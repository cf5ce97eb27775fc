#include "platform/terminal/encoders/encoder.h"

#include <algorithm>

namespace {

// The most cells painted each way: more than the largest screens of today hold in their
// smallest fonts, so that a terminal reporting an absurd size costs no absurd output.
constexpr int MostPaintedColumns = 1024, MostPaintedRows = 512;

} // namespace

std::string BlackScreen(const PictureLayout &Layout) {
  std::string Out = Layout.DirectColour ? "\x1b[0;48;2;0;0;0m\x1b[2J" : "\x1b[0;40m\x1b[2J";
  if (Layout.BackgroundErase)
    return Out;
  const int Columns = std::clamp(Layout.Columns, 0, MostPaintedColumns);
  const int Rows = std::clamp(Layout.Rows, 0, MostPaintedRows);
  Out += "\x1b[?7l";
  for (int Row = 1; Row <= Rows; ++Row) {
    Out += "\x1b[" + std::to_string(Row) + "H";
    Out.append(static_cast<size_t>(Columns), ' ');
  }
  Out += "\x1b[?7h";
  return Out;
}
