#include "platform/terminal/encoders/text_cells.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>

namespace {

// The terminal's foreground colour (SGR parameter) nearest to each palette entry.
constexpr int ForegroundCode[PaletteSize] = {30, 34, 32, 36, 31, 35, 33, 37,
                                             90, 94, 92, 96, 91, 95, 93, 97};

// Worst case per cell: a cursor move "ESC [ 65535 ; 65535 H", an RGB colour
// "ESC [ 38 ; 2 ; 255 ; 255 ; 255 m" and a three-byte character.
constexpr size_t LongestCell = 14 + 19 + 3;

// For each of Pixels pixels, the dot it lies in when Dots dots, no more than Pixels, share them
// out evenly: dot d begins at pixel d * Pixels / Dots. Then the cell each dot lies in, PerCell
// dots a cell, and the dot's place in it.
template <typename Cell>
void MapPixels(std::vector<Cell> &CellOf, std::vector<uint8_t> &DotOf, int Dots, int Pixels,
               int PerCell) {
  CellOf.resize(static_cast<size_t>(Pixels));
  DotOf.resize(static_cast<size_t>(Pixels));
  for (int D = 0; D < Dots; ++D) {
    const int From = static_cast<int>(static_cast<int64_t>(D) * Pixels / Dots);
    const int To = static_cast<int>(static_cast<int64_t>(D + 1) * Pixels / Dots);
    for (int P = From; P < To; ++P) {
      CellOf[P] = static_cast<Cell>(D / PerCell);
      DotOf[P] = static_cast<uint8_t>(D % PerCell);
    }
  }
}

// The place (row * 2 + column) of the first lit dot of each pattern: the dot whose colour the
// cell takes.
constexpr auto FirstDot = [] {
  std::array<uint8_t, 256> First{};
  for (int Dots = 1; Dots < 256; ++Dots)
    for (int Place = 7; Place >= 0; --Place)
      if (Dots & DotBit[Place / 2][Place % 2])
        First[Dots] = static_cast<uint8_t>(Place);
  return First;
}();

static_assert(sizeof(TextCell) == 2, "cells are compared as bytes");

// Records the lit pixel of Colour at pixel column X in the cells of its pixel row.
inline void LightDot(const TextCanvas &C, TextCell *Row, int DotRow, int X, uint8_t Colour) {
  TextCell &Cell = Row[C.CellColumn[X]];
  const int DotColumn = C.DotColumn[X];
  const uint8_t Bit = DotBit[DotRow][DotColumn];
  if (Cell.Dots & Bit)
    return; // the dot is lit already, in the colour of its first lit pixel
  if (!Cell.Dots || DotRow * 2 + DotColumn < FirstDot[Cell.Dots])
    Cell.Colour = Colour;
  Cell.Dots |= Bit;
}

// The top bit of each byte of Word that is not zero, the other bits clear.
inline uint64_t LitBytes(uint64_t Word) {
  constexpr uint64_t Low = 0x7F7F7F7F7F7F7F7F;
  return (((Word & Low) + Low) | Word) & ~Low;
}

// Makes C.Next from Screen: the lit pixels are found eight at a time among the black ones.
void MakeCells(TextCanvas &C, const Framebuffer &Screen) {
  std::memset(static_cast<void *>(C.Next.data()), 0, C.Next.size() * sizeof(TextCell));
  const int Width = std::min(C.Width, Screen.Width), Height = std::min(C.Height, Screen.Height);
  for (int Y = 0; Y < Height; ++Y) {
    const uint8_t *Pixel = &Screen.Pixels[static_cast<size_t>(Y) * Screen.Width];
    TextCell *Row = &C.Next[static_cast<size_t>(C.CellRow[Y]) * C.CellsWide];
    const int DotRow = C.DotRow[Y];
    int X = 0;
    for (; X + 32 <= Width; X += 32) {
      uint64_t Words[4];
      std::memcpy(Words, Pixel + X, sizeof Words);
      if ((Words[0] | Words[1] | Words[2] | Words[3]) == 0)
        continue;
      for (int W = 0; W < 4; ++W)
        for (uint64_t Lit = LitBytes(Words[W]); Lit; Lit &= Lit - 1) {
          const int I = X + W * 8 + std::countr_zero(Lit) / 8;
          LightDot(C, Row, DotRow, I, Pixel[I]);
        }
    }
    for (; X < Width; ++X)
      if (Pixel[X])
        LightDot(C, Row, DotRow, X, Pixel[X]);
  }
}

void AppendNumber(std::string &Out, int N) {
  char Digits[12];
  const auto End = std::to_chars(Digits, Digits + sizeof Digits, N).ptr;
  Out.append(Digits, End);
}

// A bright colour's normal one is 60 below it.
void AppendColour(std::string &Out, int Colour, bool DirectColour, bool EightColours) {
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
    const int Code = ForegroundCode[Colour];
    AppendNumber(Out, EightColours && Code >= 90 ? Code - 60 : Code);
  }
  Out += 'm';
}

} // namespace

void LayOutText(TextCanvas &Canvas, const PictureLayout &Layout) {
  TextCanvas C; // made whole before it replaces Canvas
  C.AppendGlyph = Canvas.AppendGlyph;
  C.DirectColour = Layout.DirectColour;
  C.EightColours = Layout.EightColours;
  C.Black = BlackScreen(Layout);
  C.Columns = std::max(Layout.Columns, 1);
  C.Rows = std::max(Layout.Rows, 1);
  C.Width = std::max(Layout.Width, 1);
  C.Height = std::max(Layout.Height, 1);
  // Dots are square when a cell is twice as high as it is wide; a dot covers a pixel at least.
  const int64_t Width = C.Width, Height = C.Height;
  int64_t DotsWide = std::min<int64_t>(2 * C.Columns, Width);
  int64_t DotsHigh = std::min<int64_t>(4 * C.Rows, Height);
  if (DotsWide * Height <= DotsHigh * Width)
    DotsHigh = std::max<int64_t>(1, DotsWide * Height / Width);
  else
    DotsWide = std::max<int64_t>(1, DotsHigh * Width / Height);
  MapPixels(C.CellColumn, C.DotColumn, static_cast<int>(DotsWide), C.Width, 2);
  MapPixels(C.CellRow, C.DotRow, static_cast<int>(DotsHigh), C.Height, 4);
  C.CellsWide = static_cast<int>(DotsWide + 1) / 2;
  C.CellsHigh = static_cast<int>(DotsHigh + 3) / 4;
  C.CellLeft = (C.Columns - C.CellsWide) / 2;
  C.CellTop = (C.Rows - C.CellsHigh) / 2;
  const size_t Cells = static_cast<size_t>(C.CellsWide) * C.CellsHigh;
  C.Shown.assign(Cells, {});
  C.Next.assign(Cells, {});
  C.Repaint = true;
  C.Out.reserve(C.Black.size() + Cells * LongestCell);
  Canvas = std::move(C);
}

void WriteText(TextCanvas &C, const Framebuffer &Screen) {
  MakeCells(C, Screen);
  C.Out.clear();
  if (!C.Repaint &&
      std::memcmp(C.Next.data(), C.Shown.data(), C.Next.size() * sizeof(TextCell)) == 0)
    return;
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
        AppendColour(C.Out, Colour, C.DirectColour, C.EightColours);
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
