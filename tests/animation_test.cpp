// The real frame loop on an in-memory display with a virtual clock and a scripted keyboard.
#include "app/animation.h"

#include "cube/geometry.h"
#include "cube/projection.h"
#include "platform/console/console.h"
#include "platform/console/runtime.h"
#include "platform/graph/graph.h"
#include "tests/support/reference_picture.h"
#include "tests/support/scripted_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// What the program's state is while a frame is on the screen.
struct FrameState {
  int16_t ThetaCount, PhiCount;
  Real Theta, Phi, HalfSize, EyeDistance, ScreenDistance;
  Viewport ViewPort;
};

// Graphics mode on the scripted display with the scene's constants and the cube's viewport.
void EnterCubeScene() {
  UseScriptedDisplay();
  int16_t Driver = DetectDisplay, Mode = 0;
  InitGraph(Driver, Mode, "");
  ScreenDistance = 1400;
  HalfSize = 100;
  EyeDistance = 1360;
  SetViewPort(CubeViewport.X1, CubeViewport.Y1, CubeViewport.X2, CubeViewport.Y2,
              CubeViewport.Clip);
}

// Projects the cube at the orientation of counter value Count.
void ProjectAt(int Count) {
  Theta = Phi = 100.0 * Count;
  SetCubeCorners();
  BuildViewMatrix();
  ProjectCorners();
}

class FrameLoop : public ::testing::Test {
protected:
  void SetUp() override {
    UseScriptedDisplay();
    Script.OnWait = [this](Millis Now) {
      if (Frames.empty() || Script.PresentTimes.back() == Now)
        Frames.push_back({ThetaCount, PhiCount, Theta, Phi, HalfSize, EyeDistance, ScreenDistance,
                          CurrentViewport()});
      ASSERT_LT(Now, 10'000'000) << "the loop did not end";
    };
  }
  void TearDown() override { StopScriptedDisplay(); }

  std::vector<FrameState> Frames;
};

// A key already waiting does not cut the first pause short: frame 1 shows for ten seconds,
// then the run ends and the display is given back.
TEST_F(FrameLoop, KeyWaitingAtStartShowsOneFrameForTheWholePause) {
  Script.KeyAt = 0;
  RunAnimation();
  EXPECT_EQ(Script.PresentTimes, std::vector<Millis>{0});
  ASSERT_EQ(Script.Presented.size(), 1u);
  EXPECT_EQ(PictureDifference(Script.Presented[0], 1), "");
  EXPECT_EQ(Script.Now, 10000);
  EXPECT_FALSE(GraphicsActive());
  EXPECT_EQ(Script.Calls.back(), "Close");
}

TEST_F(FrameLoop, KeyIsNoticedOnlyWhenThePauseEnds) {
  const struct {
    Millis KeyAt;
    size_t Frames;
    Millis End;
  } Cases[] = {
      {1, 1, 10000}, {9999, 1, 10000}, {10000, 1, 10000}, {10001, 2, 20000}, {25000, 3, 30000}};
  for (const auto &Case : Cases) {
    UseScriptedDisplay();
    Script.KeyAt = Case.KeyAt;
    RunAnimation();
    EXPECT_EQ(Script.Presented.size(), Case.Frames) << "key at " << Case.KeyAt;
    EXPECT_EQ(Script.Now, Case.End) << "key at " << Case.KeyAt;
  }
}

TEST_F(FrameLoop, EachFrameIsDrawnThenShownForTenSeconds) {
  Script.KeyAfterPresents = 3;
  RunAnimation();
  EXPECT_EQ(Script.PresentTimes, (std::vector<Millis>{0, 10000, 20000}));
  EXPECT_EQ(Script.Now, 30000); // the key ends the run when the third pause is over
  ASSERT_EQ(Frames.size(), 3u);
  for (const FrameState &F : Frames) {
    EXPECT_EQ(F.HalfSize, 100);
    EXPECT_EQ(F.EyeDistance, 1360);
    EXPECT_EQ(F.ScreenDistance, 1400);
    EXPECT_EQ(F.ViewPort.X1, 250);
    EXPECT_EQ(F.ViewPort.Y1, 200);
    EXPECT_EQ(F.ViewPort.X2, 350);
    EXPECT_EQ(F.ViewPort.Y2, 300);
    EXPECT_FALSE(F.ViewPort.Clip);
  }
}

TEST_F(FrameLoop, AnglesAdvanceOneStepAFrameAndWrapAtNinety) {
  Script.KeyAfterPresents = 181;
  RunAnimation();
  ASSERT_EQ(Frames.size(), 181u);
  for (size_t I = 0; I < Frames.size(); ++I) {
    const int Frame = static_cast<int>(I) + 1;
    EXPECT_EQ(Frames[I].ThetaCount, Frame % 90) << "frame " << Frame;
    EXPECT_EQ(Frames[I].PhiCount, Frames[I].ThetaCount);
    EXPECT_EQ(Frames[I].Theta, 100.0 * (Frame % 90));
    EXPECT_EQ(Frames[I].Phi, Frames[I].Theta);
  }
  EXPECT_EQ(Frames[0].Theta, 100);
  EXPECT_EQ(Frames[88].Theta, 8900);
  EXPECT_EQ(Frames[89].Theta, 0);
  EXPECT_EQ(Frames[90].Theta, 100);
}

TEST_F(FrameLoop, PausesWaitOutTheirTimeWhenTheDisplayWakesEarly) {
  Script.KeyAt = 0;
  Script.MaxWait = 3000;
  RunAnimation();
  EXPECT_EQ(Script.Now, 10000);
  EXPECT_EQ(std::count(Script.Calls.begin(), Script.Calls.end(), "Wait"), 4);
}

// Each shown frame is the right picture of its orientation alone: erasing left nothing behind,
// and every line is drawn between the right corners in the right direction.
TEST_F(FrameLoop, EveryFrameShowsTheRightPictureThroughSeveralCycles) {
  Script.KeyAfterPresents = 200;
  RunAnimation();
  ASSERT_EQ(Script.Presented.size(), 200u);
  std::vector<int> Wrong;
  std::string FirstDifference;
  for (int Frame = 1; Frame <= 200; ++Frame) {
    const std::string Difference = PictureDifference(Script.Presented[Frame - 1], Frame % 90);
    if (Difference.empty())
      continue;
    if (Wrong.empty())
      FirstDifference = Difference;
    Wrong.push_back(Frame);
  }
  EXPECT_TRUE(Wrong.empty()) << Wrong.size() << " of 200 frames wrong; frame " << Wrong.front()
                             << ":\n"
                             << FirstDifference;
}

TEST(Erasing, RedrawingInTheBackgroundColourClearsEveryOrientation) {
  EnterCubeScene();
  for (int Count = 0; Count < 90; ++Count) {
    ProjectAt(Count);
    DrawCubeEdges(CubeColor);
    ASSERT_EQ(PictureDifference(Screen, Count), "") << "count " << Count;
    DrawCubeEdges(EraseColor);
    EXPECT_TRUE(
        std::all_of(Screen.Pixels.begin(), Screen.Pixels.end(), [](uint8_t P) { return P == 0; }))
        << "count " << Count;
  }
  CloseGraph();
  StopScriptedDisplay();
}

// The whole program in a child process: the real start, loop and exit steps.
void RunProgram(void (*Script)()) {
  setsid(); // no controlling terminal: the console is standard error
  StartRuntime();
  Script();
  RunAnimation();
  Halt(0);
}

TEST(ProgramDeathTest, EndsWithTheExitCodeOfHowItEnded) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunProgram([] {
                UseScriptedDisplay();
                ::Script.KeyAt = 15000;
              }),
              ::testing::ExitedWithCode(0), "^$");
  // A Ctrl-Break during the first pause: the pause runs out, the loop ends at its poll, the
  // display is given back, and the exit reports the break.
  EXPECT_EXIT(RunProgram([] {
                UseScriptedDisplay();
                ::Script.OnWait = [](Millis Now) {
                  if (Now == 0)
                    raise(SIGINT);
                  if (Now > 10000)
                    abort();
                };
              }),
              ::testing::ExitedWithCode(255), "^\\^C\n$");
  // No display: the first drawing request ends the program before anything is drawn.
  EXPECT_EXIT(RunProgram([] {
                UseScriptedDisplay();
                SetDetectionOrder({});
              }),
              ::testing::ExitedWithCode(1),
              "^Graphics Error: Graphics not initialized \\(use InitGraph\\)\n$");
}

} // namespace
