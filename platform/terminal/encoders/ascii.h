// The picture in printable ASCII, for terminals that cannot take UTF-8 or have no braille glyphs
// (the Linux console): each cell's character is chosen by the shape of its lit dots, so that
// lines stay lines: - _ | / \ . ' for the parts of lines, + where they cross, # for a full cell.
#pragma once

#include "platform/terminal/encoders/encoder.h"

#include <cstdint>

// The character that shows the lit dots of a cell (text_cells.h's DotBit bits).
char AsciiForDots(uint8_t Dots);

extern const PictureEncoder AsciiPicture;
