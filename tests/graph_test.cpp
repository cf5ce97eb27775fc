// The graphics kernel on an in-memory display: graphics mode and its defaults, the viewport,
// clipping, lines, and the refusal to draw without graphics mode.
#include "platform/graph/graph.h"

#include "platform/graph/framebuffer.h"
#include "tests/support/scripted_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <unistd.h>
#include <utility>

namespace {

using Pixels = std::set<std::pair<int, int>>;

// The pixels that are not background.
Pixels LitPixels() {
  // Only positions are kept, not colours or the order of drawing, so tests that care about the
  // colour look at a pixel as well.
  Pixels Lit;
  for (int Y = 0; Y < Screen.Height; ++Y)
    for (int X = 0; X < Screen.Width; ++X)
      if (Screen.At(X, Y))
        Lit.insert({X, Y});
  return Lit;
}

class Graph : public ::testing::Test {
protected:
  // InitGraph writes the driver it chose back into Driver, so detection is asked for again here; a
  // test may enter graphics mode several times.
  void Enter(int Width = 640, int Height = 480) {
    UseScriptedDisplay(Width, Height);
    Driver = DetectDisplay;
    InitGraph(Driver, Mode, "");
  }
  // Runs after tests that closed the graphics themselves or never got them started, so CloseGraph
  // has to accept being called without graphics mode. The scripted display is stopped only after
  // that.
  void TearDown() override {
    CloseGraph();
    StopScriptedDisplay();
  }
  int16_t Driver = 0, Mode = 0;
};

TEST_F(Graph, InitGraphSetsTheDrawingDefaults) {
  Enter();
  EXPECT_EQ(LastResult(), RequestDone);
  EXPECT_TRUE(GraphicsActive());
  // The request to detect has been replaced by the driver found.
  EXPECT_EQ(Driver, BuiltInDriver);
  EXPECT_EQ(Mode, BuiltInMode);
  const Viewport V = CurrentViewport();
  EXPECT_EQ(V.X1, 0);
  EXPECT_EQ(V.Y1, 0);
  EXPECT_EQ(V.X2, 639);
  EXPECT_EQ(V.Y2, 479);
  EXPECT_TRUE(V.Clip);
  EXPECT_EQ(Screen.Width, 640);
  EXPECT_EQ(Screen.Height, 480);
  EXPECT_TRUE(LitPixels().empty()); // all background, colour 0
  // Lines start out in the highest colour, placed from the top-left pixel, cut at the screen.
  Line(-5, 2, 700, 2);
  Pixels Row;
  for (int X = 0; X < 640; ++X)
    Row.insert({X, 2});
  EXPECT_EQ(LitPixels(), Row);
  EXPECT_EQ(Screen.At(0, 2), 15);
  EXPECT_EQ(Screen.At(639, 2), 15);
}

TEST_F(Graph, NoAdapterIsNotDetected) {
  // With nothing in the detection order InitGraph has no display to find, and reports it both in
  // Driver and through LastResult.
  SetDetectionOrder({});
  Driver = DetectDisplay;
  InitGraph(Driver, Mode, "");
  EXPECT_EQ(Driver, NoDisplayFound);
  EXPECT_EQ(LastResult(), NoDisplayFound);
  EXPECT_FALSE(GraphicsActive());
  EXPECT_TRUE(Screen.Pixels.empty());
}

TEST_F(Graph, ViewportsThatDoNotFitTheModeAreRefused) {
  // Corners are inclusive: a viewport ending at column 350 and row 300 needs a mode of at least
  // 351 x 301, and one 350 wide ends at column 349. Corners in the wrong order are refused too.
  const struct {
    int Width, Height;
    Viewport Asked;
    bool Accepted;
  } Cases[] = {
      {640, 480, {250, 200, 350, 300, false}, true},
      {351, 301, {250, 200, 350, 300, false}, true},
      {350, 480, {250, 200, 350, 300, false}, false},
      {640, 300, {250, 200, 350, 300, false}, false},
      {320, 200, {250, 200, 350, 300, false}, false},
      {640, 480, {0, 0, 639, 479, true}, true},
      {640, 480, {-1, 0, 10, 10, true}, false},
      {640, 480, {20, 10, 10, 20, true}, false},
      {640, 480, {10, 20, 20, 10, true}, false},
  };
  for (const auto &Case : Cases) {
    Enter(Case.Width, Case.Height);
    const Viewport A = Case.Asked;
    SetViewPort(A.X1, A.Y1, A.X2, A.Y2, A.Clip);
    const Viewport V = CurrentViewport();
    if (Case.Accepted) {
      EXPECT_EQ(LastResult(), RequestDone);
      EXPECT_EQ(V.X1, A.X1);
      EXPECT_EQ(V.Y2, A.Y2);
      EXPECT_EQ(V.Clip, A.Clip);
    } else {
      EXPECT_EQ(LastResult(), RequestRefused) << Case.Width << "x" << Case.Height;
      EXPECT_EQ(V.X1, 0); // the whole screen, clipping on, as before
      EXPECT_EQ(V.X2, Case.Width - 1);
      EXPECT_EQ(V.Y2, Case.Height - 1);
      EXPECT_TRUE(V.Clip);
    }
    // Leaves graphics mode so that the next case starts from the default viewport, which the
    // refused cases expect to find unchanged.
    CloseGraph();
  }
}

TEST_F(Graph, LinesTakeTheSamePixelsEveryTime) {
  Enter();
  // The minor coordinate is rounded to the nearest pixel: from (0,0) to (5,2) the exact heights
  // are 0, 0.4, 0.8, 1.2, 1.6 and 2, giving rows 0, 0, 1, 1, 2, 2. The same line drawn backwards
  // takes the same pixels.
  const struct {
    int X1, Y1, X2, Y2;
    Pixels Expected;
  } Cases[] = {
      {3, 3, 3, 3, {{3, 3}}},
      {0, 0, 3, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {2, 4, 2, 1, {{2, 4}, {2, 3}, {2, 2}, {2, 1}}},
      {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
      {5, 2, 0, 0, {{5, 2}, {4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
      {1, 0, 0, 5, {{1, 0}, {1, 1}, {1, 2}, {0, 3}, {0, 4}, {0, 5}}},
  };
  SetColor(10);
  for (const auto &Case : Cases) {
    // Clears the pixels directly, so that a case sees only its own line while the colour set above
    // stays in force.
    std::fill(Screen.Pixels.begin(), Screen.Pixels.end(), 0);
    Line(Case.X1, Case.Y1, Case.X2, Case.Y2);
    EXPECT_EQ(LitPixels(), Case.Expected)
        << "(" << Case.X1 << "," << Case.Y1 << ")-(" << Case.X2 << "," << Case.Y2 << ")";
    EXPECT_EQ(Screen.At(Case.X1, Case.Y1), 10);
  }
}

TEST_F(Graph, ClippingOnCutsAtTheViewportAndOffOnlyAtTheScreen) {
  Enter();
  SetColor(14);
  SetViewPort(100, 100, 110, 120, true);
  // On the screen this runs from x = 50 to 150 in row 105, of which columns 100 to 110 remain. The
  // next line runs down column 103 from y = -400 to 600, of which rows 100 to 120 remain.
  Line(-50, 5, 50, 5); // relative to (100, 100): crosses the viewport's width
  Line(3, -500, 3, 500);
  Pixels Expected;
  for (int X = 100; X <= 110; ++X)
    Expected.insert({X, 105});
  for (int Y = 100; Y <= 120; ++Y)
    Expected.insert({103, Y});
  EXPECT_EQ(LitPixels(), Expected);
  EXPECT_EQ(Screen.At(105, 105), 14);

  std::fill(Screen.Pixels.begin(), Screen.Pixels.end(), 0);
  // With clipping off the viewport still moves the origin, to (600, 400), but no longer limits the
  // lines: they fill row 400 and column 600 from edge to edge of the screen.
  SetViewPort(600, 400, 620, 420, false);
  Line(-1000, 0, 1000, 0);
  Line(0, -1000, 0, 1000);
  Expected.clear();
  for (int X = 0; X < 640; ++X)
    Expected.insert({X, 400});
  for (int Y = 0; Y < 480; ++Y)
    Expected.insert({600, Y});
  EXPECT_EQ(LitPixels(), Expected);
}

TEST_F(Graph, LinesFarOffTheScreenWriteNothingOutsideIt) {
  Enter(64, 48);
  // An origin of (0, 0) makes line coordinates screen coordinates, and with clipping off only the
  // screen's own edges can stop a write.
  SetViewPort(0, 0, 1, 1, false);
  SetColor(10);
  // The ends of the 16-bit range, and values around the edges of the 64 x 48 screen: 47 is the
  // last row, 63 the last column, 64 the first column outside.
  const int16_t Far[] = {-32768, -20000, -1, 0, 47, 63, 64, 20000, 32767};
  // The unit tests run under the address sanitizer: a write outside the framebuffer fails here.
  for (const int16_t X1 : Far)
    for (const int16_t Y1 : Far)
      for (const int16_t X2 : Far)
        for (const int16_t Y2 : Far)
          Line(X1, Y1, X2, Y2);
  EXPECT_EQ(Screen.Pixels.size(), 64u * 48u);
  std::fill(Screen.Pixels.begin(), Screen.Pixels.end(), 0);
  // The ends are 65535 apart both ways, more than int16_t can hold, so the line's arithmetic needs
  // a wider type. The diagonal must still pass exactly through (0, 0), and it leaves at the bottom
  // after row 47.
  Line(-32768, -32768, 32767, 32767);
  Pixels Diagonal;
  for (int I = 0; I < 48; ++I)
    Diagonal.insert({I, I});
  EXPECT_EQ(LitPixels(), Diagonal);
  std::fill(Screen.Pixels.begin(), Screen.Pixels.end(), 0);
  // Row 100 and column 200 lie wholly outside the screen, so neither line may leave a pixel,
  // although both span its whole width or height in the other direction.
  Line(-32768, 100, 32767, 100);
  Line(200, -32768, 200, 32767);
  EXPECT_TRUE(LitPixels().empty());
}

TEST_F(Graph, ColoursOutsideThePaletteAreRefused) {
  Enter();
  SetColor(10);
  EXPECT_EQ(LastResult(), RequestDone);
  // The palette ends at 15, so 16 and -1 are the nearest values outside it on either side.
  SetColor(16);
  EXPECT_EQ(LastResult(), RequestRefused);
  SetColor(-1);
  EXPECT_EQ(LastResult(), RequestRefused);
  Line(5, 5, 5, 5);
  EXPECT_EQ(Screen.At(5, 5), 10); // still the colour set before
}

TEST_F(Graph, CloseGraphGivesTheDisplayBack) {
  Enter();
  CloseGraph();
  EXPECT_FALSE(GraphicsActive());
  EXPECT_EQ(Script.Calls.back(), "Close");
  // The framebuffer is emptied as well, so pixels have to be looked at before CloseGraph.
  EXPECT_TRUE(Screen.Pixels.empty());
}

// Without graphics mode every drawing request ends the program with the kernel's message.
void DrawWithoutGraphics(void (*Request)()) {
  setsid(); // no controlling terminal: the console is standard error
  // Should the request return, the child has not exited and the death test fails.
  Request();
}

TEST(GraphDeathTest, DrawingWithoutGraphicsModeEndsTheProgram) {
  // In this style the child starts the test program afresh and runs only this test, so it inherits
  // no graphics mode from tests that ran earlier.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The pattern is anchored at both ends: the message must be the only thing on standard error.
  // The parentheses are escaped because they are meant literally.
  const char *Message = "^Graphics Error: Graphics not initialized \\(use InitGraph\\)\n$";
  // The arguments in these three requests would be valid in graphics mode, so only its absence can
  // end the program.
  EXPECT_EXIT(DrawWithoutGraphics([] { SetColor(0); }), ::testing::ExitedWithCode(1), Message);
  EXPECT_EXIT(DrawWithoutGraphics([] { Line(0, 0, 1, 1); }), ::testing::ExitedWithCode(1), Message);
  EXPECT_EXIT(DrawWithoutGraphics([] { SetViewPort(0, 0, 1, 1, true); }),
              ::testing::ExitedWithCode(1), Message);
}

} // namespace
