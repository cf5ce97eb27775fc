// The framebuffer as text cells: each cell shows a 2 x 4 block of dots, a dot lit when any pixel
// it covers is not the background, in the colour of the cell's first lit dot (the dot's first
// lit pixel). The picture is scaled to fit the text area with square dots, never more dots
// than the screen has pixels, and centred; only the cells that changed since the last picture
// are sent. What character shows a cell's dots is the encoder's: braille or ASCII.
#pragma once

#include "platform/terminal/encoders/encoder.h"

#include <cstdint>
#include <string>
#include <vector>

// Dot bits of a cell, in the order of the braille patterns of U+2800: [row][column].
constexpr uint8_t DotBit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

struct TextCell {
  uint8_t Dots = 0;   // a DotBit for each lit dot
  uint8_t Colour = 0; // palette index of the cell's lit pixels
  bool operator==(const TextCell &) const = default;
};

struct TextCanvas {
  void (*AppendGlyph)(std::string &Out, uint8_t Dots) = nullptr; // the character for lit dots
  bool DirectColour = false;
  bool EightColours = false;
  std::string Black;             // what clears the screen for a repaint
  int Columns = 0, Rows = 0;     // the text area
  int CellLeft = 0, CellTop = 0; // the picture's first cell, 0-based
  int CellsWide = 0, CellsHigh = 0;
  int Width = 0, Height = 0;        // the screen in pixels
  std::vector<uint16_t> CellColumn; // for each pixel column, the cell column it lies in
  std::vector<uint8_t> DotColumn;   // and the dot column within that cell, 0 or 1
  std::vector<uint16_t> CellRow;    // for each pixel row, the cell row it lies in
  std::vector<uint8_t> DotRow;      // and the dot row within that cell, 0 to 3
  std::vector<TextCell> Shown;      // what the terminal shows now
  std::vector<TextCell> Next;       // the picture being made
  bool Repaint = true;              // the next output rewrites the whole screen
  std::string Out;                  // terminal output of the last WriteText
};

// Lays the picture out on the layout's text area and makes every buffer the canvas needs, so
// that drawing allocates nothing. AppendGlyph must be set and write at most three bytes. What
// it takes is bounded by the screen, whatever the size of the text area; when memory cannot be
// had it throws std::bad_alloc and leaves Canvas as it was.
void LayOutText(TextCanvas &Canvas, const PictureLayout &Layout);

// Turns Screen into cells and puts into Canvas.Out what brings the terminal from the last
// picture to this one. Only lit pixels cost more than a look: black ones are passed over
// eight at a time.
void WriteText(TextCanvas &Canvas, const Framebuffer &Screen);
