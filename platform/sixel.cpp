#include "platform/sixel.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

constexpr int BandRows = 6;
constexpr char SixelBase = '?';      // the sixel with no pixel set; each set row adds 1 << row
constexpr int LongestSelection = 21; // "$#15;2;100;100;100#15"

// A black screen at the cursor's home, then the image: aspect 1:1, pixels not painted keep
// what is there, raster width and height follow.
constexpr char ClearScreen[] = "\x1b[0;40m\x1b[2J";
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

// Makes Colour the current one. Its register is set from the palette at its first use in an
// image, which Defined records; setting a register does not select it everywhere, so the
// selection follows.
void SelectColour(std::string &Out, int Colour, unsigned &Defined) {
  if (!(Defined & (1u << Colour))) {
    Defined |= 1u << Colour;
    const Rgb &C = Palette[Colour];
    Out += '#';
    AppendNumber(Out, Colour);
    Out += ";2;";
    AppendNumber(Out, Percent(C.R));
    Out += ';';
    AppendNumber(Out, Percent(C.G));
    Out += ';';
    AppendNumber(Out, Percent(C.B));
  }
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

// Appends the band whose first pixel row is Top: Whole, colour 0 over the band and every other
// colour's pixels on it; otherwise the pixels that differ from Shown, each in its colour.
void AppendBand(SixelCanvas &C, std::string &Out, const Framebuffer &Screen, int Top, bool Whole,
                unsigned &Defined) {
  const int Rows = std::min(BandRows, C.Height - Top);
  const size_t Width = static_cast<size_t>(C.Width);
  unsigned Used = 0;
  if (Whole) {
    std::fill_n(C.Sixels.begin(), Width, static_cast<uint8_t>((1u << Rows) - 1));
    Used = 1;
  }
  for (int Row = 0; Row < Rows; ++Row) {
    const size_t First = static_cast<size_t>(Top + Row) * Width;
    const uint8_t Bit = static_cast<uint8_t>(1u << Row);
    for (size_t X = 0; X < Width; ++X) {
      const uint8_t Colour = Screen.Pixels[First + X];
      if (Whole ? Colour == 0 : Colour == C.Shown[First + X])
        continue;
      C.Sixels[Colour * Width + X] |= Bit;
      Used |= 1u << Colour;
    }
  }
  bool First = true;
  for (int Colour = 0; Colour < PaletteSize; ++Colour) {
    if (!(Used & (1u << Colour)))
      continue;
    if (!First)
      Out += '$'; // back to the band's left edge for the next colour
    First = false;
    SelectColour(Out, Colour, Defined);
    uint8_t *Row = &C.Sixels[Colour * Width];
    AppendRow(Out, Row, C.Width);
    std::fill_n(Row, Width, 0);
  }
}

bool BandChanged(const SixelCanvas &C, const Framebuffer &Screen, int Top) {
  const size_t First = static_cast<size_t>(Top) * C.Width;
  const size_t Count = static_cast<size_t>(std::min(BandRows, C.Height - Top)) * C.Width;
  return std::memcmp(&Screen.Pixels[First], &C.Shown[First], Count) != 0;
}

} // namespace

void LayOutSixel(SixelCanvas &C, int Width, int Height) {
  C.Width = Width;
  C.Height = Height;
  C.Shown.assign(static_cast<size_t>(Width) * Height, 0);
  C.Sixels.assign(static_cast<size_t>(Width) * PaletteSize, 0);
  C.Repaint = true;
  // Worst case per band: every colour selected, defined and given a row of single sixels.
  const size_t Band = static_cast<size_t>(PaletteSize) * (LongestSelection + Width);
  const size_t Bands = static_cast<size_t>(Height + BandRows - 1) / BandRows;
  C.Band.clear();
  C.Band.reserve(Band);
  C.Out.clear();
  C.Out.reserve(sizeof ClearScreen + sizeof ImageStart + 24 + Bands * (Band + 1) + sizeof ImageEnd);
}

void WriteSixel(SixelCanvas &C, const Framebuffer &Screen) {
  C.Out.clear();
  const bool Repaint = C.Repaint;
  if (Repaint)
    C.Out += ClearScreen;
  C.Out += ImageStart;
  AppendNumber(C.Out, C.Width);
  C.Out += ';';
  AppendNumber(C.Out, C.Height);
  const size_t Empty = C.Out.size();
  unsigned Defined = 0;
  int AtBand = 0; // the band the image's next sixels go to
  for (int Band = 0, Top = 0; Top < C.Height; ++Band, Top += BandRows) {
    if (!Repaint && !BandChanged(C, Screen, Top))
      continue;
    C.Out.append(static_cast<size_t>(Band - AtBand), '-');
    AtBand = Band;
    if (Repaint) {
      AppendBand(C, C.Out, Screen, Top, true, Defined);
      continue;
    }
    // Both forms start from the same registers; the shorter one and its definitions stay.
    const size_t Start = C.Out.size();
    unsigned WholeDefined = Defined;
    AppendBand(C, C.Out, Screen, Top, false, Defined);
    C.Band.clear();
    AppendBand(C, C.Band, Screen, Top, true, WholeDefined);
    if (C.Band.size() < C.Out.size() - Start) {
      C.Out.resize(Start);
      C.Out += C.Band;
      Defined = WholeDefined;
    }
  }
  C.Repaint = false;
  if (C.Out.size() == Empty) {
    C.Out.clear(); // nothing changed: nothing to send
    return;
  }
  C.Out += ImageEnd;
  std::copy(Screen.Pixels.begin(), Screen.Pixels.end(), C.Shown.begin());
}
