// The framebuffer drawn in braille cells: each text cell shows a 2 x 4 block of dots, a dot lit
// when any pixel it covers is not the background. The picture is scaled to fit the text area
// with square dots and centred; only the cells that changed since the last picture are sent.
#pragma once

#include "platform/graph/framebuffer.h"

#include <cstdint>
#include <string>
#include <vector>

struct BrailleCell {
  uint8_t Dots = 0;   // bit per dot, in the braille pattern order of U+2800
  uint8_t Colour = 0; // palette index of the cell's lit pixels
  bool operator==(const BrailleCell &) const = default;
};

struct BrailleCanvas {
  int Columns = 0, Rows = 0;     // the text area
  int CellLeft = 0, CellTop = 0; // the picture's first cell, 0-based
  int CellsWide = 0, CellsHigh = 0;
  std::vector<int> DotColumnStart; // pixel column where dot column d begins; one extra at the end
  std::vector<int> DotRowStart;    // pixel row where dot row d begins; one extra at the end
  std::vector<BrailleCell> Shown;  // what the terminal shows now
  std::vector<BrailleCell> Next;   // the picture being made
  bool Repaint = true;             // the next output rewrites the whole screen
  std::string Out;                 // terminal output of the last WriteBraille
};

// Lays the picture of a Width x Height framebuffer out on a Columns x Rows text area and
// makes every buffer the canvas needs, so that drawing allocates nothing.
void LayOutBraille(BrailleCanvas &Canvas, int Columns, int Rows, int Width, int Height);

// Turns Screen into cells and puts into Canvas.Out what brings the terminal from the last
// picture to this one.
void WriteBraille(BrailleCanvas &Canvas, const Framebuffer &Screen);
