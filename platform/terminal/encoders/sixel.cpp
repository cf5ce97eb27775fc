#include "platform/terminal/encoders/sixel.h"

#include <algorithm>
#include <charconv>

namespace {

constexpr int BandRows = 6;
constexpr char SixelBase = '?';      // the sixel with no pixel set; each set row adds 1 << row
constexpr int LongestSelection = 21; // "$#15;2;100;100;100#15"
constexpr int LongestRun = 7;        // "!65535?"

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

void AppendRun(std::string &Out, int Run, char Sixel) {
  if (Run > 3) {
    Out += '!';
    AppendNumber(Out, Run);
    Out += Sixel;
  } else {
    Out.append(static_cast<size_t>(Run), Sixel);
  }
}

// One row of sixels: Lead columns left as they are, then each of the screen's Width sixels
// Scale times; runs of more than three alike as a repeat, without the empty tail.
void AppendRow(std::string &Out, const uint8_t *Row, int Width, int Scale, int Lead) {
  int End = Width;
  while (End > 0 && Row[End - 1] == 0)
    --End;
  if (End > 0 && Lead > 0)
    AppendRun(Out, Lead, SixelBase);
  for (int X = 0; X < End;) {
    int Run = 1;
    while (X + Run < End && Row[X + Run] == Row[X])
      ++Run;
    AppendRun(Out, Run * Scale, static_cast<char>(SixelBase + Row[X]));
    X += Run;
  }
}

// Appends the band whose first image row is Top: colour 0 over the screen's part of it, then
// every other colour's pixels on it. Image rows above the screen's (C.Top of them) are left as
// they are. Selected records the registers this image has set already.
void AppendBand(SixelCanvas &C, const Framebuffer &Screen, int Top, unsigned &Selected) {
  const size_t Width = static_cast<size_t>(C.Width);
  const int Rows = std::min(BandRows, C.Top + C.Height * C.Scale - Top);
  unsigned Used = 0;
  for (int Row = 0; Row < Rows;) {
    if (Top + Row < C.Top) {
      ++Row;
      continue;
    }
    // The band's rows that show screen row Y.
    const int Y = (Top + Row - C.Top) / C.Scale;
    unsigned Bits = 0;
    for (; Row < Rows && (Top + Row - C.Top) / C.Scale == Y; ++Row)
      Bits |= 1u << Row;
    Used |= 1; // colour 0 under all of the screen's rows
    const uint8_t *Pixels = &Screen.Pixels[static_cast<size_t>(Y) * Width];
    for (size_t X = 0; X < Width; ++X) {
      C.Sixels[X] |= static_cast<uint8_t>(Bits);
      if (const uint8_t Colour = Pixels[X]) {
        C.Sixels[Colour * Width + X] |= static_cast<uint8_t>(Bits);
        Used |= 1u << Colour;
      }
    }
  }
  bool First = true;
  for (int Colour = 0; Colour < PaletteSize; ++Colour) {
    if (!(Used & (1u << Colour)))
      continue;
    if (!First)
      C.Out += '$'; // back to the band's left edge for the next colour
    First = false;
    if (Selected & (1u << Colour)) {
      C.Out += '#';
      AppendNumber(C.Out, Colour);
    } else {
      SelectColour(C.Out, Colour);
      Selected |= 1u << Colour;
    }
    uint8_t *Row = &C.Sixels[Colour * Width];
    AppendRow(C.Out, Row, C.Width, C.Scale, C.Left);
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

void LayOutSixel(SixelCanvas &Canvas, const PictureLayout &Layout) {
  SixelCanvas C; // made whole before it replaces Canvas
  C.Width = Layout.Width;
  C.Height = Layout.Height;
  C.Scale = std::max(Layout.Scale, 1);
  C.Left = Layout.Left;
  C.Top = Layout.Top;
  C.DirectColour = Layout.DirectColour;
  C.Black = BlackScreen(Layout);
  C.Shown.assign(static_cast<size_t>(C.Width) * C.Height, 0);
  C.Sixels.assign(static_cast<size_t>(C.Width) * PaletteSize, 0);
  C.Repaint = true;
  // Worst case per band of the screen's rows: every colour selected and given a row in which
  // every sixel differs from the one before, each a run of Scale (written in at most
  // LongestRun bytes), after the lead. A band of the margin above is a line feed alone.
  const size_t Row = LongestRun + static_cast<size_t>(C.Width) * std::min(C.Scale, LongestRun);
  const size_t Band = static_cast<size_t>(PaletteSize) * (LongestSelection + Row) + 1;
  const size_t Bands = static_cast<size_t>(C.Top + C.Height * C.Scale + BandRows - 1) / BandRows;
  const size_t Margin = static_cast<size_t>(C.Top / BandRows);
  C.Out.reserve(C.Black.size() + sizeof ImageStart + 24 + Margin + (Bands - Margin) * Band +
                sizeof ImageEnd);
  Canvas = std::move(C);
}

void WriteSixel(SixelCanvas &C, const Framebuffer &Screen) {
  C.Out.clear();
  if (!C.Repaint && std::equal(Screen.Pixels.begin(), Screen.Pixels.end(), C.Shown.begin()))
    return;
  if (C.Repaint)
    C.Out += C.Black;
  C.Repaint = false;
  C.Out += ImageStart;
  AppendNumber(C.Out, C.Left + C.Width * C.Scale);
  C.Out += ';';
  AppendNumber(C.Out, C.Top + C.Height * C.Scale);
  unsigned Selected = 0;
  for (int Top = 0; Top < C.Top + C.Height * C.Scale; Top += BandRows) {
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
