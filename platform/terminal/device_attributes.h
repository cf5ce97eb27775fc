// The terminal's answers to the questions asked about its graphics: whether it speaks kitty's
// graphics protocol (a query action, answered ESC _ G i=31 ; OK ESC \), the size of its text
// area in pixels (CSI 14 t, answered CSI 4 ; height ; width t) and its primary device
// attributes (CSI c, answered CSI ? class ; feature ; ... c), and the largest sixel image it
// draws (CSI ? 2 ; 1 ; 0 S, answered CSI ? 2 ; 0 ; width ; height S, or CSI ? 2 ; error S). Only
// answers of exactly these forms count; every other byte that arrived meanwhile was typed by the
// user.
#pragma once

#include <string_view>

struct TerminalReply {
  bool Answered = false;      // a complete device attributes report arrived
  bool Sixel = false;         // a report lists feature 4: the terminal draws sixel images
  bool KittyGraphics = false; // the graphics query was answered OK before the attributes
  int Width = 0, Height = 0;  // the text area in pixels from a size report; 0 when none came
  bool SixelGeometryAnswered = false;  // the largest sixel image was reported, or refused
  int SixelWidth = 0, SixelHeight = 0; // and its size, when reported; 0 when refused
  int Keystrokes = 0;                  // bytes that belong to no report
};

// Sorts Bytes, everything read from the terminal so far, into reports and keystrokes. A report
// cut off at the end of Bytes is not (yet) one: its bytes count as keystrokes.
TerminalReply ParseTerminalReply(std::string_view Bytes);
