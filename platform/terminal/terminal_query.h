// One round trip to the terminal: asks, when wanted, whether it speaks kitty's graphics protocol
// and the size of its text area in pixels, then always its device attributes, and reads the
// answers as they come. Terminals answer in order and the attributes are asked last, so their
// report ends the wait.
#pragma once

#include "platform/terminal/device_attributes.h"

// How long a terminal that does not answer keeps the program waiting.
constexpr int QueryTimeoutMs = 200;

struct TerminalQuestions {
  bool Graphics = false;      // kitty's graphics query
  bool PixelSize = false;     // the text area in pixels
  bool SixelGeometry = false; // the largest sixel image
};

// Sends the questions to the terminal on Fd, in raw mode, and reads until the attributes report
// is complete or QueryTimeoutMs has passed. Whatever was read is gone from the input queue: the
// reply says how many of those bytes were keystrokes.
TerminalReply QueryTerminal(int Fd, TerminalQuestions Ask);
