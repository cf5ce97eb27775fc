#include "platform/terminal/encoders/encoder.h"

std::string_view BlackScreen(bool DirectColour) {
  return DirectColour ? "\x1b[0;48;2;0;0;0m\x1b[2J" : "\x1b[0;40m\x1b[2J";
}
