// The picture in Unicode braille characters (U+2800 to U+28FF), 2 x 4 dots a cell, for terminals
// that take UTF-8 and whose fonts have the braille patterns.
#pragma once

#include "platform/terminal/encoders/encoder.h"

#include <cstdint>
#include <string>

// Appends the braille character whose pattern is Dots, in UTF-8.
void AppendBraille(std::string &Out, uint8_t Dots);

extern const PictureEncoder BraillePicture;
