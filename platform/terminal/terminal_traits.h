// What the standard environment says about the terminal the program runs in, beyond what the
// terminal answers itself: TERM with its terminfo description, COLORTERM, TMUX, STY and the
// locale's character set.
#pragma once

struct TerminalTraits {
  bool DirectColour = false; // COLORTERM is truecolor or 24bit, and GNU screen is not between
  bool Utf8 = false;         // the locale's character set is UTF-8: bytes above 0x7F are text
  bool LinuxConsole = false; // TERM is linux: the console fonts have no braille
  bool Multiplexer = false;  // tmux or screen: no image passes them whole
  // The cursor is moved the ANSI way, CSI row ; column H. Not so for TERM=dumb, an unset TERM
  // and the types whose description has no such move (emacs, unknown, vt52 ...). A type that
  // terminfo does not know is taken to be ANSI, as every terminal of today is.
  bool CursorAddressing = false;
  // Erasing fills with the background colour set (terminfo's bce); where not, as in GNU screen,
  // the background is painted with written cells.
  bool BackgroundErase = false;
  // Only the eight normal colours: in a multiplexer whose type terminfo describes with fewer
  // than 16 (TERM=screen), and in tmux inside GNU screen, a bright one comes out bold, widening
  // every dot.
  bool EightColours = false;
};

TerminalTraits ReadTerminalTraits();
