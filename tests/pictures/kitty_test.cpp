#include "platform/terminal/encoders/kitty.h"
#include "tests/support/blank_screen.h"
#include "tests/support/ega_colour.h"

#include "tests/pictures/kitty_decoder.h"

#include <gtest/gtest.h>

#include <random>

namespace {

const std::string Repaint = "\x1b[0;40m\x1b[2J";
const std::string Home = "\x1b[H";
const std::string Keys = "a=T,f=100,i=1,q=2,C=1,m=";

// The one image in Out, decoded; its keys show it is image 1 placed without moving the cursor
// and without an answer.
KittyImage OnlyImage(const std::string &Out) {
  std::vector<KittyImage> Images;
  EXPECT_EQ(DecodeKittyImages(Out, Images), "");
  EXPECT_EQ(Images.size(), 1u);
  if (Images.size() != 1)
    return {};
  EXPECT_EQ(Images[0].Keys.substr(0, Keys.size()), Keys);
  return Images[0];
}

void ExpectShows(const KittyImage &Image, const Framebuffer &Screen, const std::string &What) {
  ASSERT_EQ(Image.Width, Screen.Width) << What;
  ASSERT_EQ(Image.Height, Screen.Height) << What;
  for (size_t I = 0; I < Screen.Pixels.size(); ++I) {
    ASSERT_EQ(Image.Pixels[I], EgaColour(Screen.Pixels[I])) << What << ", pixel " << I;
  }
}

// A small screen with a few known pixels, image after image: each output is what was worked
// out around the image, and the image inflates back to the screen's exact colours.
TEST(KittyEncoderTest, SendsTheWholeScreenInPlaceOnlyWhenItChanged) {
  KittyCanvas Canvas;
  Framebuffer Screen = Blank(13, 5); // rows of 13 pixels end inside a byte at every depth
  LayOutKitty(Canvas, {.Width = 13, .Height = 5});
  Screen.At(0, 0) = 10;
  Screen.At(12, 4) = 10;
  Screen.At(6, 2) = 10;
  WriteKitty(Canvas, Screen);
  ASSERT_EQ(Canvas.Out.substr(0, Repaint.size() + Home.size()), Repaint + Home)
      << "a black screen, then the image at the top left";
  ExpectShows(OnlyImage(Canvas.Out), Screen, "first image");

  WriteKitty(Canvas, Screen);
  EXPECT_EQ(Canvas.Out, "") << "nothing changed: nothing sent";

  Screen.At(6, 2) = 0;
  WriteKitty(Canvas, Screen);
  ASSERT_EQ(Canvas.Out.substr(0, Home.size()), Home) << "no repaint for a change";
  ExpectShows(OnlyImage(Canvas.Out), Screen, "one pixel erased");

  LayOutKitty(Canvas, {.Width = 13, .Height = 5, .DirectColour = true});
  WriteKitty(Canvas, Screen);
  const std::string Black = "\x1b[0;48;2;0;0;0m\x1b[2J";
  ASSERT_EQ(Canvas.Out.substr(0, Black.size() + Home.size()), Black + Home)
      << "laid out again: a screen of #000000 around the image where direct colour is taken";
  ExpectShows(OnlyImage(Canvas.Out), Screen, "laid out again");
}

// Screens of 1, 2 to 4 and up to 16 colours, noise at the full size so that the image takes
// many chunks, and odd sizes: every image inflates back to its screen.
TEST(KittyEncoderTest, EveryScreenRoundTripsThroughZlib) {
  std::mt19937 Random(9);
  const int Sizes[][2] = {{1, 1}, {7, 3}, {13, 17}, {640, 480}};
  for (const auto &Size : Sizes)
    for (const int Colours : {1, 2, 3, 4, 5, 16}) {
      KittyCanvas Canvas;
      Framebuffer Screen = Blank(Size[0], Size[1]);
      LayOutKitty(Canvas, {.Width = Size[0], .Height = Size[1]});
      for (uint8_t &Pixel : Screen.Pixels)
        Pixel = static_cast<uint8_t>(Random() % Colours * 3 % PaletteSize);
      WriteKitty(Canvas, Screen);
      ExpectShows(OnlyImage(Canvas.Out), Screen,
                  std::to_string(Size[0]) + "x" + std::to_string(Size[1]) + ", " +
                      std::to_string(Colours) + " colours");
    }
}

// The PNG takes the fewest bits a pixel that number the colours in use: 2 colours in 1 bit, 4
// in 2, 16 in 4.
TEST(KittyEncoderTest, BitDepthIsTheFewestThatHoldTheColoursInUse) {
  const struct { int Colours, Bits; } Cases[] = {{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 4}, {16, 4}};
  for (const auto &C : Cases) {
    KittyCanvas Canvas;
    Framebuffer Screen = Blank(16, 2);
    LayOutKitty(Canvas, {.Width = 16, .Height = 2});
    for (int I = 0; I + 1 < C.Colours; ++I) // black and 15, 14, ...
      Screen.Pixels[static_cast<size_t>(I)] = static_cast<uint8_t>(15 - I);
    WriteKitty(Canvas, Screen);
    const KittyImage Image = OnlyImage(Canvas.Out);
    EXPECT_EQ(Image.Bits, C.Bits) << C.Colours << " colours";
    ExpectShows(Image, Screen, std::to_string(C.Colours) + " colours");
  }
}

// Scaled, each screen pixel is a square of Scale x Scale image pixels, at every depth and for
// rows that end inside a byte; the corner's cell and offset come from the layout's pixels.
TEST(KittyEncoderTest, ScaledImagesRepeatEachPixelAndSitWhereTheLayoutSays) {
  std::mt19937 Random(3);
  for (const int Scale : {2, 3})
    for (const int Colours : {2, 3, 16}) {
      KittyCanvas Canvas;
      Framebuffer Screen = Blank(13, 5);
      LayOutKitty(Canvas, {.Width = 13,
                           .Height = 5,
                           .Scale = Scale,
                           .Left = 23,
                           .Top = 7,
                           .CellWidth = 10,
                           .CellHeight = 20});
      for (uint8_t &Pixel : Screen.Pixels)
        Pixel = static_cast<uint8_t>(Random() % Colours * 5 % PaletteSize);
      WriteKitty(Canvas, Screen);
      const std::string What = "scale " + std::to_string(Scale) + ", " + std::to_string(Colours);
      const std::string Placement = "\x1b[1;3H\x1b_Ga=T,f=100,i=1,q=2,C=1,X=3,Y=7,m=";
      EXPECT_EQ(Canvas.Out.substr(Repaint.size(), Placement.size()), Placement) << What;
      std::vector<KittyImage> Images;
      ASSERT_EQ(DecodeKittyImages(Canvas.Out, Images), "") << What;
      ASSERT_EQ(Images.size(), 1u) << What;
      const KittyImage &Image = Images[0];
      ASSERT_EQ(Image.Width, 13 * Scale) << What;
      ASSERT_EQ(Image.Height, 5 * Scale) << What;
      for (int Y = 0; Y < Image.Height; ++Y)
        for (int X = 0; X < Image.Width; ++X)
          ASSERT_EQ(Image.Pixels[static_cast<size_t>(Y) * Image.Width + X],
                    EgaColour(Screen.At(X / Scale, Y / Scale)))
              << What << ", pixel " << X << ", " << Y;
    }
}

// A picture like the cube's at the full size: black bands above and below, and between them
// slanted and upright edges and a horizontal one, in Colours colours, moved on by Shift.
void DrawEdges(Framebuffer &Screen, int Colours, int Shift) {
  for (int Y = 90; Y < 390; ++Y)
    for (int X = 0; X < Screen.Width; ++X) {
      const bool Slanted = (X - Y / 2 - Shift + 640) % 160 < 2;
      const bool Upright = X == 200 + Shift || X == 201 + Shift || X == 479;
      const bool Level = Y == 150 + Shift && X >= 150 && X < 500;
      if (Slanted || Upright || Level)
        Screen.At(X, Y) = static_cast<uint8_t>(15 - (X / 37 + Y / 23) % (Colours - 1));
    }
}

// The whole screen at every scale, frame after frame on one layout with the colours in use
// changing the bits a pixel (4, 1, 2, 1): each image, many times the length of deflate's window
// when scaled, inflates to the picture with each screen pixel a square of Scale x Scale.
TEST(KittyEncoderTest, ScaledScreensOfEdgesRoundTripFrameAfterFrame) {
  for (const int Scale : {1, 2, 3, 4}) {
    KittyCanvas Canvas;
    LayOutKitty(Canvas, {.Width = 640, .Height = 480, .Scale = Scale});
    int Frame = 0;
    for (const int Colours : {16, 2, 3, 2}) {
      Framebuffer Screen = Blank(640, 480);
      DrawEdges(Screen, Colours, 7 * Frame++);
      WriteKitty(Canvas, Screen);
      const std::string What = "scale " + std::to_string(Scale) + ", frame " +
                               std::to_string(Frame) + ", " + std::to_string(Colours) + " colours";
      const KittyImage Image = OnlyImage(Canvas.Out);
      ASSERT_EQ(Image.Width, 640 * Scale) << What;
      ASSERT_EQ(Image.Height, 480 * Scale) << What;
      EXPECT_EQ(Image.Bits, Colours == 2 ? 1 : Colours == 3 ? 2 : 4) << What;
      size_t Wrong = Image.Pixels.size(); // the first pixel that is not the screen's
      for (size_t I = 0; I < Image.Pixels.size() && Wrong == Image.Pixels.size(); ++I)
        if (Image.Pixels[I] != EgaColour(Screen.At(static_cast<int>(I % Image.Width) / Scale,
                                                   static_cast<int>(I / Image.Width) / Scale)))
          Wrong = I;
      EXPECT_EQ(Wrong, Image.Pixels.size())
          << What << ", pixel " << Wrong % Image.Width << ", " << Wrong / Image.Width;
    }
  }
}

// The worst case, noise in all sixteen colours, fits the buffers made at layout.
TEST(KittyEncoderTest, WritingAllocatesNothing) {
  std::mt19937 Random(5);
  KittyCanvas Canvas;
  Framebuffer Screen = Blank(640, 480);
  LayOutKitty(Canvas, {.Width = 640, .Height = 480});
  const char *Out = Canvas.Out.data();
  for (int Frame = 0; Frame < 4; ++Frame) {
    for (uint8_t &Pixel : Screen.Pixels)
      Pixel = static_cast<uint8_t>(Random() % PaletteSize);
    WriteKitty(Canvas, Screen);
    ASSERT_FALSE(Canvas.Out.empty());
    EXPECT_EQ(Canvas.Out.data(), Out) << "frame " << Frame;
  }
}

} // namespace
