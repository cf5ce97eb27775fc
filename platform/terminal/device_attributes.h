// The terminal's answers to the questions asked about it, told apart from keystrokes by their
// form alone, byte by byte as they arrive:
//   primary device attributes (asked CSI c): CSI ? class ; feature ; ... c
//   the largest sixel image (asked CSI ? 2 ; 1 ; 0 S): CSI ? 2 ; 0 ; width ; height S, or
//   CSI ? 2 ; error S when the terminal will not tell (any item with an error status)
//   a VT52's identification, which such a terminal sends instead: ESC / letter
//   the text area in pixels (asked CSI 14 t): CSI 4 ; height ; width t
//   kitty's graphics protocol (a query action): APC G keys ; message ST
// Any other whole control sequence (CSI ... final byte), control string (DCS, OSC, APC up to ST,
// or BEL after an OSC) or SS3 sequence is an answer too, to a question the program did not ask:
// it is taken and dropped. CSI is ESC [ or the 8-bit 0x9B, DCS ESC P or 0x90, OSC ESC ] or
// 0x9D, APC ESC _ or 0x9F, SS3 ESC O or 0x8F, ST ESC \ or 0x9C. Every other byte, and every
// sequence that breaks off from these forms, was typed by the user.
#pragma once

#include <cstdint>
#include <string_view>

enum class AnswerKind : uint8_t {
  None,          // no answer ended with this byte
  Attributes,    // a device attributes report or a VT52 identification: the last answer asked
  PixelSize,     // a size report
  SixelGeometry, // the largest sixel image, or a refusal to tell
  Graphics,      // an answer in kitty's graphics protocol
  Unknown,       // a whole sequence of a form not asked for
};

struct Answer {
  AnswerKind Kind = AnswerKind::None;
  bool Sixel = false;        // Attributes: feature 4 is listed, the terminal draws sixel images
  bool GraphicsOk = false;   // Graphics: the query's image (id 31) could be loaded
  int Width = 0, Height = 0; // PixelSize, SixelGeometry (0 when refused)
};

// Where the parse of the bytes so far stands. Holds no bytes: a sequence that breaks off is
// counted, not kept, so it costs nothing however long it runs.
struct AnswerParser {
  uint8_t State = 0;
  int Length = 0;      // bytes of the answer begun, so far
  int Count = 0;       // parameters seen, held at one past the most any answer has
  int Value = 0;       // the parameter being read
  int First[4] = {};   // the first parameters
  bool Digits = false; // the parameter being read has a digit; in a graphics answer, a message
  bool LaterFour = false;
  char Keys[8] = {}; // the start of a graphics answer, to tell the query's "i=31;OK"
  int KeyLength = 0;
};

// Takes the next byte from the terminal. Returns how many bytes turned out to be keystrokes
// with it: the bytes of an answer begun that this one breaks off, and this one when it starts
// none. An answer it completes is put in Done.
int FeedAnswer(AnswerParser &Parser, uint8_t Byte, Answer &Done);

// Whether bytes of an answer not yet complete have been taken.
bool InAnswer(const AnswerParser &Parser);

// Gives up on the answer begun: its bytes were keystrokes. Returns how many.
int AbandonAnswer(AnswerParser &Parser);

struct TerminalReply {
  bool Answered = false;      // a complete device attributes report arrived
  bool Sixel = false;         // a report lists feature 4: the terminal draws sixel images
  bool KittyGraphics = false; // the graphics query was answered OK before the attributes
  int Width = 0, Height = 0;  // the text area in pixels from a size report; 0 when none came
  bool SixelGeometryAnswered = false;  // the largest sixel image was reported, or refused
  int SixelWidth = 0, SixelHeight = 0; // and its size, when reported; 0 when refused
  int Keystrokes = 0;                  // bytes that belong to no report
};

// Sorts Bytes, everything read from the terminal after one round of questions, into answers and
// keystrokes. An answer cut off at the end of Bytes is not (yet) one: its bytes count as
// keystrokes.
TerminalReply ParseTerminalReply(std::string_view Bytes);
