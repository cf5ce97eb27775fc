// What the standard environment says about the terminal the program runs in, beyond what the
// terminal answers itself: TERM, COLORTERM, TMUX and the locale's character set.
#pragma once

struct TerminalTraits {
  bool DirectColour = false; // COLORTERM is truecolor or 24bit: RGB colours are taken
  bool Utf8 = false;         // the locale's character set is UTF-8: bytes above 0x7F are text
  bool LinuxConsole = false; // TERM is linux: the console fonts have no braille
  bool Multiplexer = false;  // tmux or screen, which take a graphics query for a window title
};

TerminalTraits ReadTerminalTraits();
