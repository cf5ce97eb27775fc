#include "platform/terminal/encoders/text_cells.h"

#include <algorithm>
#include <charconv>

namespace {

// The terminal's foreground colour (SGR parameter) nearest to each palette entry.
constexpr int ForegroundCode[PaletteSize] = {30, 34, 32, 36, 31, 35, 33, 37,
                                             90, 94, 92, 96, 91, 95, 93, 97};

// Worst case per cell: a cursor move "ESC [ 65535 ; 65535 H", an RGB colour
// "ESC [ 38 ; 2 ; 255 ; 255 ; 255 m" and a three-byte character.
constexpr size_t LongestCell = 14 + 19 + 3;

// Pixel boundaries of Dots dots over Pixels pixels; every dot covers at least one pixel.
void SplitPixels(std::vector<int> &Start, int Dots, int Pixels) {
  Start.resize(static_cast<size_t>(Dots) + 1);
  for (int D = 0; D <= Dots; ++D)
    Start[D] = static_cast<int>(static_cast<int64_t>(D) * Pixels / Dots);
}

// The colour of the first lit pixel in the block, or 0 when none is lit.
uint8_t BlockColour(const Framebuffer &Screen, int X0, int X1, int Y0, int Y1) {
  X1 = std::max(X1, X0 + 1);
  Y1 = std::max(Y1, Y0 + 1);
  for (int Y = Y0; Y < Y1; ++Y)
    for (int X = X0; X < X1; ++X)
      if (const uint8_t Pixel = Screen.At(X, Y))
        return Pixel;
  return 0;
}

TextCell MakeCell(const TextCanvas &C, const Framebuffer &Screen, int CellX, int CellY) {
  TextCell Cell;
  const int DotsWide = static_cast<int>(C.DotColumnStart.size()) - 1;
  const int DotsHigh = static_cast<int>(C.DotRowStart.size()) - 1;
  for (int Row = 0; Row < 4; ++Row) {
    const int DotY = CellY * 4 + Row;
    if (DotY >= DotsHigh)
      break;
    for (int Column = 0; Column < 2; ++Column) {
      const int DotX = CellX * 2 + Column;
      if (DotX >= DotsWide)
        break;
      const uint8_t Colour = BlockColour(Screen, C.DotColumnStart[DotX], C.DotColumnStart[DotX + 1],
                                         C.DotRowStart[DotY], C.DotRowStart[DotY + 1]);
      if (Colour) {
        Cell.Dots |= DotBit[Row][Column];
        if (!Cell.Colour)
          Cell.Colour = Colour;
      }
    }
  }
  return Cell;
}

void AppendNumber(std::string &Out, int N) {
  char Digits[12];
  const auto End = std::to_chars(Digits, Digits + sizeof Digits, N).ptr;
  Out.append(Digits, End);
}

void AppendColour(std::string &Out, int Colour, bool DirectColour) {
  Out += "\x1b[";
  if (DirectColour) {
    const Rgb &C = Palette[Colour];
    Out += "38;2;";
    AppendNumber(Out, C.R);
    Out += ';';
    AppendNumber(Out, C.G);
    Out += ';';
    AppendNumber(Out, C.B);
  } else {
    AppendNumber(Out, ForegroundCode[Colour]);
  }
  Out += 'm';
}

} // namespace

void LayOutText(TextCanvas &C, const PictureLayout &Layout) {
  C.DirectColour = Layout.DirectColour;
  C.Black = BlackScreen(Layout);
  C.Columns = std::max(Layout.Columns, 1);
  C.Rows = std::max(Layout.Rows, 1);
  // Dots are square when a cell is twice as high as it is wide.
  const int64_t Width = Layout.Width, Height = Layout.Height;
  int DotsWide = 2 * C.Columns, DotsHigh = 4 * C.Rows;
  if (DotsWide * Height <= DotsHigh * Width)
    DotsHigh = std::max(1, static_cast<int>(DotsWide * Height / Width));
  else
    DotsWide = std::max(1, static_cast<int>(DotsHigh * Width / Height));
  SplitPixels(C.DotColumnStart, DotsWide, Layout.Width);
  SplitPixels(C.DotRowStart, DotsHigh, Layout.Height);
  C.CellsWide = (DotsWide + 1) / 2;
  C.CellsHigh = (DotsHigh + 3) / 4;
  C.CellLeft = (C.Columns - C.CellsWide) / 2;
  C.CellTop = (C.Rows - C.CellsHigh) / 2;
  const size_t Cells = static_cast<size_t>(C.CellsWide) * C.CellsHigh;
  C.Shown.assign(Cells, {});
  C.Next.assign(Cells, {});
  C.Repaint = true;
  C.Out.clear();
  C.Out.reserve(C.Black.size() + Cells * LongestCell);
}

void WriteText(TextCanvas &C, const Framebuffer &Screen) {
  for (int Y = 0; Y < C.CellsHigh; ++Y)
    for (int X = 0; X < C.CellsWide; ++X)
      C.Next[static_cast<size_t>(Y) * C.CellsWide + X] = MakeCell(C, Screen, X, Y);

  C.Out.clear();
  if (C.Repaint) {
    C.Out += C.Black; // every lit cell is then sent
    std::fill(C.Shown.begin(), C.Shown.end(), TextCell{});
    C.Repaint = false;
  }
  int Colour = -1;
  int CursorX = -1, CursorY = -1;
  for (int Y = 0; Y < C.CellsHigh; ++Y) {
    for (int X = 0; X < C.CellsWide; ++X) {
      const size_t I = static_cast<size_t>(Y) * C.CellsWide + X;
      const TextCell &Cell = C.Next[I];
      if (Cell == C.Shown[I])
        continue;
      if (CursorY != Y || CursorX != X) {
        C.Out += "\x1b[";
        AppendNumber(C.Out, C.CellTop + Y + 1);
        C.Out += ';';
        AppendNumber(C.Out, C.CellLeft + X + 1);
        C.Out += 'H';
      }
      if (Cell.Dots && Cell.Colour != Colour) {
        Colour = Cell.Colour;
        AppendColour(C.Out, Colour, C.DirectColour);
      }
      if (Cell.Dots)
        C.AppendGlyph(C.Out, Cell.Dots);
      else
        C.Out += ' ';
      C.Shown[I] = Cell;
      CursorX = X + 1;
      CursorY = Y;
    }
  }
}
