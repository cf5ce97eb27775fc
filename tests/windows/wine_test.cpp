// cube.exe under Wine, in Wine's virtual desktop: the first frame exact at the scale the work
// area gives, the palette, Alt+Enter, the close request, a key, the break and a session without
// a desktop.

// GoogleTest first: Xlib's macros (None among them) would clash with its names.
#include <gtest/gtest.h>

#include "tests/support/ega_colour.h"
#include "tests/window/x_window.h"
#include "tests/windows/wine_session.h"

#include <X11/keysym.h>
#include <array>
#include <csignal>
#include <thread>

namespace {

// How long a test waits for what comes at once on an idle machine; Wine's first window in a
// fresh session takes a few seconds of it. Waits end as soon as their condition holds.
constexpr auto Patience = 30s;
constexpr auto Pause = 10s; // the program's pause after each frame

constexpr char KernelMessage[] = "Graphics Error: Graphics not initialized (use InitGraph)\n";

class CubeExe : public testing::Test {
protected:
  WineSession Session;

  void Start(int Width = 1024, int Height = 768) {
    ASSERT_TRUE(StartSession(Session, Width, Height)) << "Xvfb or Wine did not start";
    StartCubeExe(Session);
  }

  void TearDown() override { StopSession(Session); }

  // Reads the screen until the part of it placed as Want shows Want (and, when Framed, the
  // window's frame right around it), or Deadline passes; how it last differed.
  std::string WaitForPicture(const Image &Want, Clock::time_point Deadline, bool Framed = false) {
    for (;;) {
      const Image Screen = ReadScreen(Session);
      const Image Shown = PlacedLike(Screen, Want);
      std::string Differs =
          Shown.Pixels.empty() ? "no light green on the screen" : Difference(Shown, Want);
      if (Differs.empty() && Framed && !FramedExactly(Screen, Want))
        Differs = "the picture is not its window's whole client area";
      if (Differs.empty() || Clock::now() >= Deadline)
        return Differs;
      std::this_thread::sleep_for(20ms);
    }
  }

  // Waits for frame 1 in its window, once, and returns when it was seen.
  Clock::time_point WaitForFrameOne(int Scale = 1) {
    const Image Want = FrameOne(Scale, 640 * Scale, 480 * Scale);
    EXPECT_EQ(WaitForPicture(Want, Session.Started + Patience, true), "");
    return Clock::now();
  }

  void Press(std::initializer_list<KeySym> Keys) {
    PressKeys(Session.X, DefaultRootWindow(Session.X), Keys);
  }

  std::optional<int> WaitForEnd() { return WaitForExit(Session, Clock::now() + Pause + Patience); }
};

// At the largest whole multiple of 640 x 480 within nine tenths of the work area: once on
// 1024 x 768, twice on 1600 x 1200.
struct Desktop {
  int Width, Height, Scale;
};

class CubeExeOnScreen : public CubeExe, public testing::WithParamInterface<Desktop> {};

TEST_P(CubeExeOnScreen, ShowsFrameOneExactlyInAClientAreaOfItsOwnSize) {
  const Desktop S = GetParam();
  Start(S.Width, S.Height);
  const Image Want = FrameOne(S.Scale, 640 * S.Scale, 480 * S.Scale);
  ASSERT_EQ(WaitForPicture(Want, Session.Started + Patience, true), "");
  Press({XK_space});
  EXPECT_EQ(WaitForEnd(), 0);
}

INSTANTIATE_TEST_SUITE_P(Desktops, CubeExeOnScreen,
                         testing::Values(Desktop{1024, 768, 1}, Desktop{1600, 1200, 2}),
                         [](const auto &Info) {
                           return "Scale" + std::to_string(Info.param.Scale);
                         });

TEST_F(CubeExe, AltEnterFillsTheWholeScreenAndSwitchesBackAndIsNoKeystroke) {
  Start();
  const Clock::time_point Seen = WaitForFrameOne();
  Press({XK_Alt_L, XK_Return});
  EXPECT_EQ(WaitForPicture(FramePicture(1, 1, 1024, 768), Clock::now() + Patience), "")
      << "not the picture centred on black over the whole screen";
  Press({XK_Alt_L, XK_Return});
  const Image Windowed = FrameOne(1, 640, 480);
  EXPECT_EQ(WaitForPicture(Windowed, Clock::now() + Patience, true), "")
      << "not back in its window";
  // No keystroke: the run goes on past the pause, to frame 2.
  EXPECT_EQ(WaitForPicture(FramePicture(2, 1, 640, 480), Seen + Pause + Patience), "");
  EXPECT_FALSE(WaitForExit(Session, Clock::now()));
  Press({XK_a});
  EXPECT_EQ(WaitForEnd(), 0);
}

TEST_F(CubeExe, TheCloseRequestEndsTheRunAtOnceWithCode0) {
  Start();
  const Clock::time_point Seen = WaitForFrameOne();
  Press({XK_Alt_L, XK_F4}); // the close button's way: the window's Close
  const std::optional<int> Code = WaitForExit(Session, Seen + Pause);
  ASSERT_TRUE(Code) << "still running when the pause was over";
  EXPECT_EQ(*Code, 0);
  EXPECT_EQ(ErrorText(Session), "");
}

// Ctrl+C is an ordinary key in the window, and so is any key but the modifiers on their own,
// which the run goes on past.
TEST_F(CubeExe, AKeyEndsTheRunWhenThePauseIsOverAndModifiersDoNot) {
  Start();
  const Clock::time_point Seen = WaitForFrameOne();
  Press({XK_Shift_L});
  Press({XK_Control_L});
  Press({XK_Alt_L});
  EXPECT_EQ(WaitForPicture(FramePicture(2, 1, 640, 480), Seen + Pause + Patience), "");
  const Clock::time_point Second = Clock::now();
  EXPECT_FALSE(WaitForExit(Session, Second));
  Press({XK_Control_L, XK_c});
  // Not before the pause of frame 2 is over, then with 0 and nothing written.
  EXPECT_FALSE(WaitForExit(Session, Second + 2s));
  EXPECT_EQ(WaitForEnd(), 0);
  EXPECT_EQ(ErrorText(Session), "");
}

// The break from the window (Ctrl+Pause) and from the console (a console control event, as
// Wine makes of SIGINT): after the pause, "^C" and 255.
enum class Break { CtrlPause, ConsoleEvent };

class CubeExeBreak : public CubeExe, public testing::WithParamInterface<Break> {};

TEST_P(CubeExeBreak, EndsTheRunAfterThePauseWithCaretCAndCode255) {
  Start();
  WaitForFrameOne();
  if (GetParam() == Break::CtrlPause) {
    Press({XK_Control_L, XK_Pause});
  } else {
    // A program not running has no number: kill(-1) would signal every process there is.
    ASSERT_GT(Session.Pid, 0) << "cube.exe not running";
    kill(Session.Pid, SIGINT);
  }
  EXPECT_EQ(WaitForEnd(), 255);
  EXPECT_EQ(ErrorText(Session), "^C\n");
}

INSTANTIATE_TEST_SUITE_P(Breaks, CubeExeBreak,
                         testing::Values(Break::CtrlPause, Break::ConsoleEvent),
                         [](const auto &Info) {
                           return Info.param == Break::CtrlPause ? "CtrlPause" : "ConsoleEvent";
                         });

TEST(CubeExeWithoutDesktop, GivesTheKernelsMessageAndCode1) {
  WineSession Session;
  ASSERT_TRUE(StartSession(Session, 640, 480));
  StartCubeExe(Session, true);
  const std::optional<int> Code = WaitForExit(Session, Clock::now() + Patience);
  EXPECT_EQ(Code, 1);
  EXPECT_EQ(ErrorText(Session), KernelMessage);
  StopSession(Session);
}

// The palette's sixteen colours as the window shows them, each exactly the colour worked out
// from its number (a palette that swapped red and blue would leave light green as it is).
TEST(CubeExePalette, ShowsEveryColourExactly) {
  Image Want{640, 480, {}};
  for (int Y = 0; Y < 480; ++Y)
    for (int X = 0; X < 640; ++X) {
      const std::array<int, 3> C = EgaColour(X / 40);
      Want.Pixels.push_back(static_cast<uint32_t>(C[0] << 16 | C[1] << 8 | C[2]));
    }
  WineSession Session;
  ASSERT_TRUE(StartSession(Session, 1024, 768)) << "Xvfb or Wine did not start";
  StartCubeExe(Session, false, PALETTE_BARS_EXE);
  std::string Differs;
  for (const auto Deadline = Session.Started + Patience;;) {
    const Image Shown = PlacedLike(ReadScreen(Session), Want);
    Differs = Shown.Pixels.empty() ? "the bars not on the screen" : Difference(Shown, Want);
    if (Differs.empty() || Clock::now() >= Deadline)
      break;
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(Differs, "");
  StopSession(Session);
}

} // namespace
