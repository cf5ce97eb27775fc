#include "platform/terminal/encoders/sixel.h"

#include <algorithm>
#include <charconv>

namespace {

constexpr int BandRows = 6;
constexpr char SixelBase = '?';      // the sixel with no pixel set; each set row adds 1 << row
constexpr int LongestSelection = 21; // "$#15;2;100;100;100#15"

// At the cursor's home, the image: aspect 1:1, pixels not painted keep what is there, raster
// width and height follow.
constexpr char ImageStart[] = "\x1b[H\x1bP9;1;0q\"1;1;";
constexpr char ImageEnd[] = "\x1b\\";

void AppendNumber(std::string &Out, int N) {
  char Digits[12];
  const auto End = std::to_chars(Digits, Digits + sizeof Digits, N).ptr;
  Out.append(Digits, End);
}

// A palette channel as the percentage sixel colour registers take.
int Percent(uint8_t Channel) {
  return (Channel * 100 + 127) / 255;
}

// Sets Colour's register from the palette and selects it: setting a register does not select
// it in every terminal.
void SelectColour(std::string &Out, int Colour) {
  const Rgb &C = Palette[Colour];
  Out += '#';
  AppendNumber(Out, Colour);
  Out += ";2;";
  AppendNumber(Out, Percent(C.R));
  Out += ';';
  AppendNumber(Out, Percent(C.G));
  Out += ';';
  AppendNumber(Out, Percent(C.B));
  Out += '#';
  AppendNumber(Out, Colour);
}

// One row of sixels, runs of more than three alike as a repeat, without the empty tail.
void AppendRow(std::string &Out, const uint8_t *Row, int Width) {
  int End = Width;
  while (End > 0 && Row[End - 1] == 0)
    --End;
  for (int X = 0; X < End;) {
    int Run = 1;
    while (X + Run < End && Row[X + Run] == Row[X])
      ++Run;
    const char Sixel = static_cast<char>(SixelBase + Row[X]);
    if (Run > 3) {
      Out += '!';
      AppendNumber(Out, Run);
      Out += Sixel;
    } else {
      Out.append(static_cast<size_t>(Run), Sixel);
    }
    X += Run;
  }
}

// Appends the band whose first pixel row is Top: colour 0 over all of it, then every other
// colour's pixels on it. Selected records the registers this image has set already.
void AppendBand(SixelCanvas &C, const Framebuffer &Screen, int Top, unsigned &Selected) {
  const int Rows = std::min(BandRows, C.Height - Top);
  const size_t Width = static_cast<size_t>(C.Width);
  std::fill_n(C.Sixels.begin(), Width, static_cast<uint8_t>((1u << Rows) - 1));
  unsigned Used = 1;
  for (int Row = 0; Row < Rows; ++Row) {
    const uint8_t *Pixels = &Screen.Pixels[static_cast<size_t>(Top + Row) * Width];
    const uint8_t Bit = static_cast<uint8_t>(1u << Row);
    for (size_t X = 0; X < Width; ++X)
      if (const uint8_t Colour = Pixels[X]) {
        C.Sixels[Colour * Width + X] |= Bit;
        Used |= 1u << Colour;
      }
  }
  for (int Colour = 0; Colour < PaletteSize; ++Colour) {
    if (!(Used & (1u << Colour)))
      continue;
    if (Colour != 0)
      C.Out += '$'; // back to the band's left edge for the next colour
    if (Selected & (1u << Colour)) {
      C.Out += '#';
      AppendNumber(C.Out, Colour);
    } else {
      SelectColour(C.Out, Colour);
      Selected |= 1u << Colour;
    }
    uint8_t *Row = &C.Sixels[Colour * Width];
    AppendRow(C.Out, Row, C.Width);
    std::fill_n(Row, Width, 0);
  }
}

// Sixel display mode: images start at the screen's top left and never scroll it.
constexpr char EnterSixelMode[] = "\x1b[?80h";
constexpr char LeaveSixelMode[] = "\x1b[?80l";

SixelCanvas Canvas;

void LayOut(const PictureLayout &Layout) {
  LayOutSixel(Canvas, Layout);
}

std::string_view Write(const Framebuffer &Screen) {
  WriteSixel(Canvas, Screen);
  return Canvas.Out;
}

void Release() {
  Canvas = SixelCanvas{};
}

} // namespace

void LayOutSixel(SixelCanvas &C, const PictureLayout &Layout) {
  const int Width = Layout.Width, Height = Layout.Height;
  C.Width = Width;
  C.Height = Height;
  C.DirectColour = Layout.DirectColour;
  C.Black = BlackScreen(Layout);
  C.Shown.assign(static_cast<size_t>(Width) * Height, 0);
  C.Sixels.assign(static_cast<size_t>(Width) * PaletteSize, 0);
  C.Repaint = true;
  // Worst case per band: every colour selected, set and given a row of single sixels.
  const size_t Band = static_cast<size_t>(PaletteSize) * (LongestSelection + Width) + 1;
  const size_t Bands = static_cast<size_t>(Height + BandRows - 1) / BandRows;
  C.Out.clear();
  C.Out.reserve(C.Black.size() + sizeof ImageStart + 24 + Bands * Band + sizeof ImageEnd);
}

void WriteSixel(SixelCanvas &C, const Framebuffer &Screen) {
  C.Out.clear();
  if (!C.Repaint && std::equal(Screen.Pixels.begin(), Screen.Pixels.end(), C.Shown.begin()))
    return;
  if (C.Repaint)
    C.Out += C.Black;
  C.Repaint = false;
  C.Out += ImageStart;
  AppendNumber(C.Out, C.Width);
  C.Out += ';';
  AppendNumber(C.Out, C.Height);
  unsigned Selected = 0;
  for (int Top = 0; Top < C.Height; Top += BandRows) {
    if (Top > 0)
      C.Out += '-'; // down to the next band
    AppendBand(C, Screen, Top, Selected);
  }
  C.Out += ImageEnd;
  std::copy(Screen.Pixels.begin(), Screen.Pixels.end(), C.Shown.begin());
}

const PictureEncoder SixelPicture = {.LayOut = LayOut,
                                     .Write = Write,
                                     .Enter = EnterSixelMode,
                                     .Leave = LeaveSixelMode,
                                     .Release = Release};
