#include "platform/terminal/encoders/sixel.h"
#include "tests/support/blank_screen.h"
#include "tests/support/ega_colour.h"

#include "tests/sixel/sixel_decoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

namespace {

const std::string Repaint = "\x1b[0;40m\x1b[2J";
const std::string Start = "\x1b[H\x1bP9;1;0q\"1;1;";
const std::string End = "\x1b\\";

// Small screens whose images are worked out by hand: each step changes the screen and gives
// the whole output that brings the terminal to it.
TEST(SixelEncoderTest, WritesWhatWasWorkedOutByHand) {
  SixelCanvas Canvas;
  Framebuffer Screen = Blank(5, 8);
  LayOutSixel(Canvas, {.Width = 5, .Height = 8});
  struct Step {
    const char *What;
    std::function<void()> Change;
    std::string Out;
  };
  const Step Steps[] = {
      {"first image: a black screen, then colour 0 over each band and the other colours on it; "
       "the lower band has two rows, so its full sixel is B, and register 0 is set once",
       [&] {
         Screen.At(0, 0) = 10;
         Screen.At(1, 1) = 10;
         Screen.At(4, 7) = 15;
       },
       Repaint + Start + "5;8#0;2;0;0;0#0!5~$#10;2;33;100;33#10@A-#0!5B$#15;2;100;100;100#15!4?A" +
           End},
      {"nothing changed: nothing sent", [] {}, ""},
      {"one pixel erased: the whole image again, on the screen as it is",
       [&] { Screen.At(0, 0) = 0; },
       Start + "5;8#0;2;0;0;0#0!5~$#10;2;33;100;33#10?A-#0!5B$#15;2;100;100;100#15!4?A" + End},
      {"light grey and brown: 67 % and the rounded 33 %, colours in register order",
       [&] {
         Screen.At(2, 6) = 7;
         Screen.At(3, 6) = 6;
       },
       Start +
           "5;8#0;2;0;0;0#0!5~$#10;2;33;100;33#10?A-#0!5B$#6;2;67;33;0#6???@$#7;2;67;67;67#7??@" +
           "$#15;2;100;100;100#15!4?A" + End},
  };
  for (const Step &S : Steps) {
    S.Change();
    WriteSixel(Canvas, Screen);
    EXPECT_EQ(Canvas.Out, S.Out) << S.What;
  }
}

// Laid out again, the image is sent on a black screen even though the screen did not change:
// the terminal's own black, or #000000 where it takes direct colour.
TEST(SixelEncoderTest, LayingOutAgainRepaints) {
  for (const bool DirectColour : {false, true}) {
    SixelCanvas Canvas;
    const Framebuffer Screen = Blank(4, 6);
    LayOutSixel(Canvas, {.Width = 4, .Height = 6, .DirectColour = DirectColour});
    WriteSixel(Canvas, Screen);
    LayOutSixel(Canvas, {.Width = 4, .Height = 6, .DirectColour = DirectColour});
    WriteSixel(Canvas, Screen);
    EXPECT_EQ(Canvas.Out, (DirectColour ? "\x1b[0;48;2;0;0;0m\x1b[2J" : Repaint) + Start +
                              "4;6#0;2;0;0;0#0!4~" + End);
  }
}

// Screens for the round trips: blank, a few lines, and noise in every colour.
void Draw(Framebuffer &Screen, std::mt19937 &Random, int Kind) {
  std::fill(Screen.Pixels.begin(), Screen.Pixels.end(), 0);
  if (Kind == 1)
    for (int Line = 0; Line < 6; ++Line) {
      const int Y = static_cast<int>(Random() % Screen.Height);
      const uint8_t Colour = static_cast<uint8_t>(Random() % PaletteSize);
      for (int X = 0; X < Screen.Width; X += 1 + static_cast<int>(Random() % 3))
        Screen.At(X, Y) = Colour;
    }
  if (Kind == 2)
    for (uint8_t &Pixel : Screen.Pixels)
      Pixel = static_cast<uint8_t>(Random() % PaletteSize);
}

// What the terminal shows after each image equals the screen it was made from, in registers
// set to the palette's percentages.
TEST(SixelEncoderTest, EverySequenceOfImagesShowsItsScreens) {
  std::mt19937 Random(3);
  const int Sizes[][2] = {{1, 1}, {13, 17}, {64, 12}, {640, 480}};
  for (const auto &Size : Sizes) {
    SixelCanvas Canvas;
    Framebuffer Screen = Blank(Size[0], Size[1]);
    DecodedPicture Shown;
    LayOutSixel(Canvas, {.Width = Size[0], .Height = Size[1]});
    for (int Frame = 0; Frame < 24; ++Frame) {
      Draw(Screen, Random, static_cast<int>(Random() % 3));
      if (Frame == 12)
        LayOutSixel(Canvas, {.Width = Size[0], .Height = Size[1]});
      WriteSixel(Canvas, Screen);
      ASSERT_EQ(PaintAllSixels(Canvas.Out, Shown), "") << Size[0] << "x" << Size[1];
      for (size_t I = 0; I < Screen.Pixels.size(); ++I) {
        const int Register = Shown.Pixels[I];
        ASSERT_EQ(Register, Screen.Pixels[I]) << "pixel " << I << " frame " << Frame;
        const std::array<int, 3> C = EgaColour(Register);
        const std::array<int, 3> Percent{(C[0] * 100 + 127) / 255, (C[1] * 100 + 127) / 255,
                                         (C[2] * 100 + 127) / 255};
        ASSERT_EQ(Shown.Colours[Register], Percent) << "register " << Register;
      }
    }
  }
}

// The worst case, noise in every colour changing every frame, fits the buffers made at layout.
TEST(SixelEncoderTest, WritingAllocatesNothing) {
  std::mt19937 Random(5);
  SixelCanvas Canvas;
  Framebuffer Screen = Blank(640, 480);
  LayOutSixel(Canvas, {.Width = 640, .Height = 480});
  const char *Out = Canvas.Out.data();
  for (int Frame = 0; Frame < 6; ++Frame) {
    Draw(Screen, Random, Frame % 2 ? 2 : 1);
    WriteSixel(Canvas, Screen);
    ASSERT_FALSE(Canvas.Out.empty());
    EXPECT_EQ(Canvas.Out.data(), Out) << "frame " << Frame;
  }
}

} // namespace
