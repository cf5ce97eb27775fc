/*
 * Checks sixel images while painting them, in one pass from left to right. PaintAllSixels cuts
 * each image out of the output and hands it to PaintSixel, which uses a Reader for the introducer,
 * the raster attributes and the data. Pixels and colours in the caller's picture carry over
 * between images; position, selected colour and defined registers start afresh. A fault ends the
 * work at once, leaving whatever was already painted.
 */
#include "tests/sixel/sixel_decoder.h"

#include <cstddef>

namespace {

struct Reader {
  std::string_view Text;
  size_t At = 0;

  bool Done() const { return At >= Text.size(); }
  char Peek() const { return Done() ? '\0' : Text[At]; }
  // Moves on only when the byte matches, so a chain of Take and Number calls stops at the first
  // mismatch.
  bool Take(char C) {
    if (Peek() != C)
      return false;
    ++At;
    return true;
  }
  // A decimal number; false when there is none.
  bool Number(int &Value) {
    if (Done() || Peek() < '0' || Peek() > '9')
      return false;
    Value = 0;
    while (!Done() && Peek() >= '0' && Peek() <= '9')
      Value = Value * 10 + (Text[At++] - '0');
    return true;
  }
};

} // namespace

std::string PaintSixel(std::string_view Image, DecodedPicture &P) {
  Reader R{Image};
  int Aspect, Background, Grid;
  if (!R.Take('\x1b') || !R.Take('P') || !R.Number(Aspect) || !R.Take(';') ||
      !R.Number(Background) || !R.Take(';') || !R.Number(Grid) || !R.Take('q'))
    return "no sixel introducer";
  if (Aspect != 9 || Background != 1)
    return "aspect or background option";
  int Pan, Pad, Width, Height;
  if (!R.Take('"') || !R.Number(Pan) || !R.Take(';') || !R.Number(Pad) || !R.Take(';') ||
      !R.Number(Width) || !R.Take(';') || !R.Number(Height))
    return "no raster attributes";
  if (Pan != 1 || Pad != 1)
    return "pixels not square";
  // The first image fixes the size; later ones must repeat it and paint over what is there.
  if (P.Pixels.empty()) {
    P.Width = Width;
    P.Height = Height;
    P.Pixels.assign(static_cast<size_t>(Width) * Height, -1);
  }
  if (Width != P.Width || Height != P.Height)
    return "raster differs from the picture";

  // Local on purpose: a colour set by an earlier image does not count as defined in this one.
  bool Defined[256]{};
  int Colour = -1, X = 0, Top = 0;
  for (;;) {
    if (R.Done())
      return "no string terminator";
    const char C = Image[R.At++];
    if (C == '\x1b')
      return R.Take('\\') && R.Done() ? "" : "bytes after the image";
    if (C == '#') {
      int Register, Unit, Red, Green, Blue;
      if (!R.Number(Register) || Register > 255)
        return "colour register";
      if (R.Take(';')) {
        if (!R.Number(Unit) || Unit != 2 || !R.Take(';') || !R.Number(Red) || !R.Take(';') ||
            !R.Number(Green) || !R.Take(';') || !R.Number(Blue) || Red > 100 || Green > 100 ||
            Blue > 100)
          return "colour definition";
        P.Colours[Register] = {Red, Green, Blue};
        Defined[Register] = true;
        continue; // a definition alone does not select
      }
      if (!Defined[Register])
        return "register used before it was set";
      Colour = Register;
      continue;
    }
    // Returns to the left edge of the same six-row band, so another colour can be laid over it.
    if (C == '$') {
      X = 0;
      continue;
    }
    if (C == '-') {
      X = 0;
      Top += 6;
      continue;
    }
    int Repeat = 1;
    char Sixel = C;
    if (C == '!') {
      if (!R.Number(Repeat) || R.Done())
        return "repeat";
      Sixel = Image[R.At++];
    }
    if (Sixel < '?' || Sixel > '~')
      return std::string("unexpected byte ") + std::to_string(static_cast<unsigned char>(Sixel));
    if (Colour < 0)
      return "sixels before a colour";
    // Six bits, lowest at the top: 'A' is 65 - 63 = 2, which paints only the band's second row.
    const int Bits = Sixel - '?';
    for (int N = 0; N < Repeat; ++N, ++X)
      for (int Row = 0; Row < 6; ++Row) {
        if (!(Bits & (1 << Row)))
          continue;
        // Only set bits are checked, so with height 8 the second band may use rows 6 and 7 if its
        // other four bits are clear.
        if (X >= P.Width || Top + Row >= P.Height)
          return "pixel outside the raster";
        P.Pixels[static_cast<size_t>(Top + Row) * P.Width + X] = Colour;
      }
  }
}

std::string PaintAllSixels(std::string_view Output, DecodedPicture &P) {
  for (size_t Start = Output.find("\x1bP"); Start != std::string_view::npos;
       Start = Output.find("\x1bP", Start)) {
    const size_t End = Output.find("\x1b\\", Start);
    if (End == std::string_view::npos)
      return "image without an end";
    if (std::string Fault = PaintSixel(Output.substr(Start, End + 2 - Start), P); !Fault.empty())
      return Fault;
    // Resumes past the two-byte terminator; text between images is skipped, and output without
    // images gives "".
    Start = End + 2;
  }
  return "";
}
