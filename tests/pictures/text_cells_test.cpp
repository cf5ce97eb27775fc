#include "platform/terminal/encoders/ascii.h"
#include "platform/terminal/encoders/braille.h"
#include "platform/terminal/encoders/text_cells.h"
#include "tests/support/blank_screen.h"
#include "tests/support/ega_colour.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

namespace {

void AppendAscii(std::string &Out, uint8_t Dots) {
  Out += AsciiForDots(Dots);
}

const std::string Repaint = "\x1b[0;40m\x1b[2J";
const std::string DirectRepaint = "\x1b[0;48;2;0;0;0m\x1b[2J";

struct Step {
  const char *What;
  std::function<void(Framebuffer &)> Change;
  std::string Braille, Ascii;
};

// A 4 x 8 screen on a text area of 4 x 2 cells: one pixel a dot, a picture of 2 x 2 cells in
// columns 2 and 3. Braille's dots are numbered down the left column, then down the right one,
// then the bottom row: (x, y) = (0, 0) is 0x01, (0, 2) 0x04, (1, 0) 0x08, (1, 1) 0x10,
// (0, 3) 0x40, (1, 3) 0x80. Light green is SGR 92, green 32.
const Step Steps[] = {
    {"the first picture, on a black screen: a move to the first cell, then on through the row",
     [](Framebuffer &S) {
       S.At(1, 0) = 10; // cell 1: dots 0x08 and 0x04, U+280C, leaning like '/'
       S.At(0, 2) = 10;
       S.At(0, 7) = 2;  // cell 3: dot 0x40, U+2840, low: '.'
       S.At(3, 5) = 10; // cell 4: dot 0x10, U+2810, high: '\''
     },
     Repaint + "\x1b[1;2H\x1b[92m\xe2\xa0\x8c\x1b[2;2H\x1b[32m\xe2\xa1\x80\x1b[92m\xe2\xa0\x90",
     Repaint + "\x1b[1;2H\x1b[92m/\x1b[2;2H\x1b[32m.\x1b[92m'"},
    {"nothing changed: nothing sent", [](Framebuffer &) {}, "", ""},
    {"two cells of the top row change: one move, one colour",
     [](Framebuffer &S) {
       S.At(1, 0) = 0;  // cell 1: dot 0x04 alone, U+2804
       S.At(2, 0) = 10; // cell 2: dot 0x01, U+2801
     },
     "\x1b[1;2H\x1b[92m\xe2\xa0\x84\xe2\xa0\x81", "\x1b[1;2H\x1b[92m.'"},
    {"the dots of cell 4 stay, their colour changes: the cell again, in green",
     [](Framebuffer &S) { S.At(3, 5) = 2; }, "\x1b[2;3H\x1b[32m\xe2\xa0\x90", "\x1b[2;3H\x1b[32m'"},
    {"cells 3 and 4 turn light green together: one move, one colour",
     [](Framebuffer &S) {
       S.At(0, 7) = 10;
       S.At(3, 5) = 10;
     },
     "\x1b[2;2H\x1b[92m\xe2\xa1\x80\xe2\xa0\x90", "\x1b[2;2H\x1b[92m.'"},
    {"a cell emptied: a space, no colour", [](Framebuffer &S) { S.At(0, 7) = 0; }, "\x1b[2;2H ",
     "\x1b[2;2H "},
};

// Exact output for known dots, change after change, in braille and in ASCII.
TEST(TextCellsTest, WritesTheCellsColoursAndMovesWorkedOutByHand) {
  for (const bool Braille : {true, false}) {
    TextCanvas Canvas;
    Canvas.AppendGlyph = Braille ? AppendBraille : AppendAscii;
    LayOutText(Canvas, {.Columns = 4, .Rows = 2, .Width = 4, .Height = 8});
    Framebuffer Screen = Blank(4, 8);
    for (const Step &S : Steps) {
      S.Change(Screen);
      WriteText(Canvas, Screen);
      EXPECT_EQ(Canvas.Out, Braille ? S.Braille : S.Ascii)
          << (Braille ? "braille: " : "ASCII: ") << S.What;
    }
  }
}

// With direct colour the screen is painted #000000 and every colour is the palette's own.
TEST(TextCellsTest, DirectColourSendsThePalettesValues) {
  TextCanvas Canvas;
  Canvas.AppendGlyph = AppendBraille;
  LayOutText(Canvas, {.Columns = 4, .Rows = 2, .Width = 4, .Height = 8, .DirectColour = true});
  Framebuffer Screen = Blank(4, 8);
  Steps[0].Change(Screen);
  WriteText(Canvas, Screen);
  EXPECT_EQ(Canvas.Out, DirectRepaint + "\x1b[1;2H\x1b[38;2;85;255;85m\xe2\xa0\x8c\x1b[2;2H" +
                            "\x1b[38;2;0;170;0m\xe2\xa1\x80\x1b[38;2;85;255;85m\xe2\xa0\x90");
}

// A cell takes the colour of its first lit dot, in reading order, whichever pixel came first:
// a 4 x 8 screen in one cell, each dot 2 x 2 pixels. Pixel (2, 0) lights dot 0x08 in light
// green, then pixel (1, 1) the first dot, 0x01, in green: U+2809 in SGR 32.
TEST(TextCellsTest, ACellTakesTheColourOfItsFirstDot) {
  TextCanvas Canvas;
  Canvas.AppendGlyph = AppendBraille;
  LayOutText(Canvas, {.Columns = 1, .Rows = 1, .Width = 4, .Height = 8});
  Framebuffer Screen = Blank(4, 8);
  Screen.At(2, 0) = 10;
  Screen.At(1, 1) = 2;
  WriteText(Canvas, Screen);
  EXPECT_EQ(Canvas.Out, Repaint + "\x1b[1;1H\x1b[32m\xe2\xa0\x89");
}

// Laid out again, the whole picture is sent anew on a black screen.
TEST(TextCellsTest, LayingOutAgainRepaints) {
  TextCanvas Canvas;
  Canvas.AppendGlyph = AppendBraille;
  Framebuffer Screen = Blank(4, 8);
  Screen.At(3, 7) = 15; // cell 4: dot 0x80, U+2880, white is SGR 97
  LayOutText(Canvas, {.Columns = 4, .Rows = 2, .Width = 4, .Height = 8});
  WriteText(Canvas, Screen);
  LayOutText(Canvas, {.Columns = 2, .Rows = 2, .Width = 4, .Height = 8});
  WriteText(Canvas, Screen);
  EXPECT_EQ(Canvas.Out, Repaint + "\x1b[2;2H\x1b[97m\xe2\xa2\x80");
}

// The picture is centred on the text area, an odd cell left over going to the right or the
// bottom: a 4 x 8 screen is 4 x 8 dots, one a pixel, on 2 x 2 cells; its top left pixel is lit.
TEST(TextCellsTest, CentresThePictureOnTheTextArea) {
  struct Area {
    int Columns, Rows;
    const char *FirstCell; // row;column of the picture's first cell, from 1
  };
  const Area Areas[] = {{5, 2, "1;2"}, {6, 2, "1;3"}, {7, 2, "1;3"},
                        {2, 5, "2;1"}, {2, 6, "3;1"}, {2, 7, "3;1"}};
  for (const Area &A : Areas) {
    TextCanvas Canvas;
    Canvas.AppendGlyph = AppendAscii;
    LayOutText(Canvas, {.Columns = A.Columns, .Rows = A.Rows, .Width = 4, .Height = 8});
    Framebuffer Screen = Blank(4, 8);
    Screen.At(0, 0) = 15;
    WriteText(Canvas, Screen);
    EXPECT_EQ(Canvas.Out, Repaint + "\x1b[" + A.FirstCell + "H\x1b[97m'")
        << A.Columns << " x " << A.Rows;
  }
}

// A text area with more dots than the screen has pixels shows each pixel as one dot: an 8 x 8
// screen on 10 x 4 cells (20 x 16 dots) takes 4 x 2 cells, centred from column 4 and row 2.
// Pixel (7, 7) is the last cell's dot 0x80, U+2880, in row 3, column 7.
TEST(TextCellsTest, NeverMoreDotsThanPixels) {
  for (const int Columns : {10, 65535}) {
    TextCanvas Canvas;
    Canvas.AppendGlyph = AppendBraille;
    const int Rows = Columns == 10 ? 4 : 65535;
    LayOutText(Canvas, {.Columns = Columns, .Rows = Rows, .Width = 8, .Height = 8});
    EXPECT_EQ(Canvas.CellsWide * Canvas.CellsHigh, 8) << Columns;
    Framebuffer Screen = Blank(8, 8);
    Screen.At(7, 7) = 15;
    WriteText(Canvas, Screen);
    const std::string Corner = "\x1b[" + std::to_string((Rows - 2) / 2 + 2) + ";" +
                               std::to_string((Columns - 4) / 2 + 4) + "H";
    EXPECT_EQ(Canvas.Out, Repaint + Corner + "\x1b[97m\xe2\xa2\x80") << Columns;
  }
}

// The character for each shape of dots in a cell, drawn as its four rows of two dots.
TEST(AsciiTest, ChoosesTheCharacterByTheShapeOfTheDots) {
  struct Shape {
    const char *Rows[4];
    char Shown;
  };
  const Shape Shapes[] = {
      {{"..", "..", "..", ".."}, ' '},
      {{"..", "##", "..", ".."}, '-'},
      {{"##", "..", "..", ".."}, '-'},
      {{"..", "..", "..", "##"}, '_'},
      {{".#", "..", "..", ".."}, '\''},
      {{"..", "..", "#.", ".."}, '.'},
      {{".#", ".#", ".#", ".#"}, '|'},
      {{"..", "#.", "#.", ".."}, '|'},
      {{"#.", ".#", "#.", ".#"}, '|'},
      {{".#", ".#", "#.", "#."}, '/'},
      {{".#", ".#", "#.", ".."}, '/'},
      {{"..", ".#", "#.", ".."}, '/'},
      {{"#.", "#.", ".#", ".#"}, '\\'},
      {{"#.", ".#", "..", ".."}, '\\'},
      {{"##", "##", "..", ".."}, '+'},
      {{"##", "##", "##", ".."}, '#'},
      // One dot: high in the top half, low in the bottom half.
      {{"..", "#.", "..", ".."}, '\''},
      {{"..", "..", "..", ".#"}, '.'},
      // A line just below the middle is no underline.
      {{"..", "..", "##", ".."}, '-'},
      // Dense shapes: most of the cell lit is a filled cell, whatever its outline; a line
      // with a dot at its side, or thick, is still the line; a square of four is a crossing
      // anywhere.
      {{"##", "##", "##", "##"}, '#'},
      {{"##", "##", "##", "#."}, '#'},
      {{".#", "##", "##", "#."}, '#'},
      {{"#.", "#.", "##", "##"}, '#'},
      {{"#.", "##", "#.", ".."}, '|'},
      {{"#.", "##", "#.", "#."}, '|'},
      {{"##", ".#", ".#", ".#"}, '|'},
      {{"#.", "##", ".#", ".#"}, '\\'},
      {{".#", "##", "#.", "#."}, '/'},
      {{"#.", "##", ".#", ".."}, '\\'},
      {{"..", ".#", "##", "#."}, '/'},
      {{"..", "##", "##", ".."}, '+'},
      {{"..", "..", "##", "##"}, '+'},
  };
  for (const Shape &S : Shapes) {
    TextCanvas Canvas;
    Canvas.AppendGlyph = AppendAscii;
    LayOutText(Canvas, {.Columns = 1, .Rows = 1, .Width = 2, .Height = 4});
    Framebuffer Screen = Blank(2, 4);
    std::string Drawn;
    for (int Y = 0; Y < 4; ++Y) {
      Drawn += S.Rows[Y];
      Drawn += ' ';
      for (int X = 0; X < 2; ++X)
        Screen.At(X, Y) = S.Rows[Y][X] == '#' ? 15 : 0;
    }
    WriteText(Canvas, Screen);
    EXPECT_EQ(Canvas.Out, S.Shown == ' ' ? Repaint : Repaint + "\x1b[1;1H\x1b[97m" + S.Shown)
        << Drawn;
  }
}

// Every colour of the palette in the terminal's sixteen named colours and in direct colour. The
// named colours number red 1, green 2 and blue 4, plus 60 for the bright ones, where the
// palette's colour number has blue 1, green 2, red 4 and bright 8; brown is the named yellow,
// and dark grey bright black. Colour 0 is the background, never a lit dot.
TEST(TextCellsTest, EveryColourOfThePaletteHasItsNamedCodeAndItsOwnRgb) {
  for (int Colour = 1; Colour < 16; ++Colour) {
    const int Named =
        (Colour & 8 ? 90 : 30) + (Colour & 4 ? 1 : 0) + (Colour & 2 ? 2 : 0) + (Colour & 1 ? 4 : 0);
    const std::array<int, 3> C = EgaColour(Colour);
    const std::string Direct =
        "38;2;" + std::to_string(C[0]) + ';' + std::to_string(C[1]) + ';' + std::to_string(C[2]);
    for (const bool DirectColour : {false, true}) {
      TextCanvas Canvas;
      Canvas.AppendGlyph = AppendAscii;
      LayOutText(Canvas,
                 {.Columns = 1, .Rows = 1, .Width = 2, .Height = 4, .DirectColour = DirectColour});
      Framebuffer Screen = Blank(2, 4);
      Screen.At(0, 3) = static_cast<uint8_t>(Colour);
      WriteText(Canvas, Screen);
      EXPECT_EQ(Canvas.Out, (DirectColour ? DirectRepaint : Repaint) + "\x1b[1;1H\x1b[" +
                                (DirectColour ? Direct : std::to_string(Named)) + "m.")
          << "colour " << Colour;
    }
  }
}

// Where erasing leaves the default background, the screen is painted with black spaces, line
// wrapping off for the last cell; a terminal that reports an absurd size gets a bounded paint.
TEST(BlackScreenTest, PaintsEveryCellWithoutBackgroundErase) {
  EXPECT_EQ(BlackScreen({.Columns = 3, .Rows = 2}), "\x1b[0;40m\x1b[2J");
  EXPECT_EQ(BlackScreen({.Columns = 3, .Rows = 2, .BackgroundErase = false}),
            "\x1b[0;40m\x1b[2J\x1b[?7l\x1b[1H   \x1b[2H   \x1b[?7h");
  EXPECT_EQ(BlackScreen({.Columns = 1, .Rows = 1, .DirectColour = true, .BackgroundErase = false}),
            "\x1b[0;48;2;0;0;0m\x1b[2J\x1b[?7l\x1b[1H \x1b[?7h");
  EXPECT_LT(BlackScreen({.Columns = 65535, .Rows = 65535, .BackgroundErase = false}).size(),
            size_t{1} << 20);
}

} // namespace
