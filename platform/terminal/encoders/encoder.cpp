#include "platform/terminal/encoders/encoder.h"

#include <algorithm>

std::string BlackScreen(const PictureLayout &Layout) {
  std::string Out = Layout.DirectColour ? "\x1b[0;48;2;0;0;0m\x1b[2J" : "\x1b[0;40m\x1b[2J";
  if (Layout.BackgroundErase)
    return Out;
  Out += "\x1b[?7l";
  for (int Row = 1; Row <= Layout.Rows; ++Row) {
    Out += "\x1b[" + std::to_string(Row) + "H";
    Out.append(static_cast<size_t>(std::max(Layout.Columns, 0)), ' ');
  }
  Out += "\x1b[?7h";
  return Out;
}
