// End-to-end tests of the built program in a pseudo-terminal that the test plays: it answers
// cube's questions as a sixel terminal would, late, or not at all, resizes it, types keys, and
// decodes what cube draws. Each test takes the program's real ten-second pause.
#include "tests/sixel/sixel_decoder.h"
#include "tests/support/pty_session.h"
#include "tests/support/reference_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string Question = "\x1b[c";
const std::string SixelAnswer = "\x1b[?62;4;22c";
const std::string AskGeometry = "\x1b[?2;1;0S";
const std::string EnterScreen = "\x1b[?1049h";
const std::string Braille = "\xe2\xa0"; // the first bytes of U+2800..U+283F in UTF-8

// The right screen after frame 1.
const Framebuffer &FrameOne() {
  static const Framebuffer Frame = ReferencePicture(1);
  return Frame;
}

// Where the image shows the screen on a text area of Width x Height pixels: the largest whole
// scale that fits, up to 4, and centred, rounded down; at most MaxWidth x MaxHeight in all,
// margin included, when the terminal reports such a limit.
struct Placement {
  int Left, Top, Scale;
};
Placement Centred(int Width, int Height, int MaxWidth = 1 << 20, int MaxHeight = 1 << 20) {
  const int Scale =
      std::min({std::min(Width, MaxWidth) / 640, std::min(Height, MaxHeight) / 480, 4});
  return {std::min((Width - 640 * Scale) / 2, MaxWidth - 640 * Scale),
          std::min((Height - 480 * Scale) / 2, MaxHeight - 480 * Scale), Scale};
}

// The sixel images in Output from byte From on show frame 1 exactly where At says, each pixel a
// square of At.Scale, and leave the margin above and to the left of it untouched.
void ExpectFrameOne(const std::string &Output, size_t From, Placement At) {
  DecodedPicture Shown;
  ASSERT_EQ(PaintAllSixels(std::string_view(Output).substr(From), Shown), "");
  const Framebuffer &Frame = FrameOne();
  ASSERT_EQ(Shown.Width, At.Left + Frame.Width * At.Scale);
  ASSERT_EQ(Shown.Height, At.Top + Frame.Height * At.Scale);
  for (int Y = 0; Y < Shown.Height; ++Y)
    for (int X = 0; X < Shown.Width; ++X) {
      const bool InFrame = X >= At.Left && Y >= At.Top;
      const int Want = InFrame ? Frame.At((X - At.Left) / At.Scale, (Y - At.Top) / At.Scale) : -1;
      ASSERT_EQ(Shown.Pixels[static_cast<size_t>(Y) * Shown.Width + X], Want)
          << "pixel " << X << ", " << Y;
    }
}

// A text area larger than the screen either way: the largest sixel image is asked with the
// first questions, on the alternate screen, where a terminal that prints what it does not
// understand prints it under the picture.
TEST(SixelTerminalTest, ShowsFrameOnePixelForPixelAndGivesTheScreenBack) {
  Session S(Pixels(120, 40, 960, 640));
  ASSERT_TRUE(S.ReadUntil(Question, 10));
  EXPECT_EQ(S.Output.find("\x1b[14t"), std::string::npos) << "the kernel knew the pixel size";
  const size_t Entered = S.Output.find(EnterScreen);
  ASSERT_NE(Entered, std::string::npos) << "asked before the alternate screen";
  EXPECT_LT(Entered, S.Output.find("\x1b_G")) << "the graphics query on the shell's screen";
  EXPECT_NE(S.Output.find(AskGeometry + Question), std::string::npos)
      << "the largest image not asked with the first questions";
  S.Type(SixelAnswer);
  ASSERT_TRUE(S.ReadImages(2, 10)) << "no sixel images: the blank screen, then frame 1";
  const size_t Image = S.Output.find("\x1bP");
  EXPECT_LT(S.Output.find("\x1b[?80h"), Image) << "sixel display mode before the image";
  EXPECT_EQ(S.Output.find(Braille), std::string::npos);
  ExpectFrameOne(S.Output, 0, Centred(960, 640));
  S.Type("q");
  EXPECT_EQ(S.Ending(15), "exit=0 key=[q]");
  EXPECT_NE(S.Output.find("\x1b[?80l\x1b[0m\x1b[H\x1b[2J\x1b[?25h\x1b[?1049l", Image),
            std::string::npos)
      << "sixel display mode and the alternate screen left";
}

// A text area larger than the screen either way: the image is as large as the area and the
// terminal's largest sixel image allow, centred as far as the limit lets it be (a terminal cuts
// what passes its limit).
TEST(SixelTerminalTest, ScalesTheImageWithinTheLargestTheTerminalDraws) {
  struct Case {
    int Columns, Rows, Width, Height; // the text area
    std::string Geometry;             // the terminal's answer to the question, if any
    Placement At;
  } Cases[] = {
      {200, 80, 1400, 1040, "\x1b[?2;0;4096;4096S", Centred(1400, 1040)},
      {200, 80, 1400, 1040, "", Centred(1400, 1040)},           // no answer: no limit known
      {200, 80, 1400, 1040, "\x1b[?2;3S", Centred(1400, 1040)}, // refused: no limit known
      // xterm's default limit, on an area twice the screen and on one wider only
      {200, 80, 1400, 1040, "\x1b[?2;0;1000;1000S", Centred(1400, 1040, 1000, 1000)},
      {200, 40, 1400, 600, "\x1b[?2;0;1000;1000S", Centred(1400, 600, 1000, 1000)},
      // larger than the screen one way only: the limit still asked, and still counted
      {200, 30, 1400, 480, "\x1b[?2;0;1000;1000S", Centred(1400, 480, 1000, 1000)},
      {80, 60, 640, 1200, "\x1b[?2;0;1000;600S", Centred(640, 1200, 1000, 600)},
      // limits that are not square, each way
      {200, 80, 1400, 1040, "\x1b[?2;0;1400;600S", Centred(1400, 1040, 1400, 600)},
      {200, 80, 1400, 1040, "\x1b[?2;0;700;1040S", Centred(1400, 1040, 700, 1040)},
  };
  ASSERT_EQ(Cases[0].At.Scale, 2);
  ASSERT_EQ(Cases[3].At.Scale, 1);
  ASSERT_EQ(Cases[3].At.Left, 360) << "the margin counts in the limit";
  ASSERT_EQ(Cases[4].At.Left, 360) << "centred, the image would end at 1020";
  ASSERT_EQ(Cases[4].At.Top, 60);
  ASSERT_EQ(Cases[5].At.Left, 360) << "a wide area's image ends at the limit";
  ASSERT_EQ(Cases[5].At.Top, 0);
  ASSERT_EQ(Cases[6].At.Left, 0);
  ASSERT_EQ(Cases[6].At.Top, 120) << "a tall area's image ends at the limit";
  ASSERT_EQ(Cases[7].At.Left, 380);
  ASSERT_EQ(Cases[7].At.Top, 120) << "600 high: no room to centre it in 1040";
  ASSERT_EQ(Cases[8].At.Left, 60) << "700 wide: no room to centre it in 1400";
  ASSERT_EQ(Cases[8].At.Top, 280);
  for (const Case &C : Cases) {
    Session S(Pixels(C.Columns, C.Rows, C.Width, C.Height));
    ASSERT_TRUE(S.ReadUntil(AskGeometry + Question, 10)) << C.Width << " x " << C.Height;
    S.Type(C.Geometry + SixelAnswer);
    ASSERT_TRUE(S.ReadImages(2, 10)) << C.Geometry;
    ExpectFrameOne(S.Output, 0, C.At);
    EXPECT_EQ(S.Output.find(Braille), std::string::npos) << C.Geometry;
  }
}

TEST(SixelTerminalTest, AsksThePixelSizeWhenTheKernelHasNone) {
  Session S(Pixels(120, 40, 0, 0));
  ASSERT_TRUE(S.ReadUntil("\x1b[14t" + AskGeometry + Question, 10));
  S.Type("\x1b[4;600;900t" + SixelAnswer);
  ASSERT_TRUE(S.ReadImages(2, 10)) << "no sixel images: the blank screen, then frame 1";
  ExpectFrameOne(S.Output, 0, Centred(900, 600));
  // Resized, the kernel still without pixels: asked again, and the new size too narrow.
  const size_t From = S.Output.size();
  S.Resize(Pixels(100, 40, 0, 0));
  ASSERT_TRUE(S.ReadUntil("\x1b[14t", 2, From)) << "the pixel size not asked after the resize";
  S.Type("\x1b[4;600;600t" + SixelAnswer);
  ASSERT_TRUE(S.ReadUntil(Braille, 2, From)) << "no braille on 600 pixels";
  EXPECT_NE(S.Output.find("\x1b[?80l", From), std::string::npos);
  S.Type("q");
  EXPECT_EQ(S.Ending(15), "exit=0 key=[q]");
}

// Over a slow link, a copy of the first round's answer that comes once the terminal is asked
// again ends that round early; the round's own answer, a round trip later, is no key, and the
// pause after it ends only with one.
TEST(SixelTerminalTest, CopyOfAnEarlierAnswerLeavesTheRoundItsOwnAnswer) {
  Session S(Pixels(120, 40, 0, 0));
  ASSERT_TRUE(S.ReadUntil("\x1b[14t" + AskGeometry + Question, 10));
  std::this_thread::sleep_for(500ms);
  S.Type("\x1b[4;600;900t" + SixelAnswer);
  ASSERT_TRUE(S.ReadImages(2, 10)) << "no sixel images: the blank screen, then frame 1";
  const size_t From = S.Output.size();
  S.Resize(Pixels(100, 40, 0, 0));
  ASSERT_TRUE(S.ReadUntil("\x1b[14t" + Question, 10, From)) << "not asked again";
  S.Type(SixelAnswer); // the copy
  std::this_thread::sleep_for(200ms);
  S.Type("\x1b[4;600;600t" + SixelAnswer);
  ASSERT_TRUE(S.ReadUntil(Braille, 10, From)) << "no braille on 600 pixels";
  EXPECT_FALSE(S.ReadUntil("exit=", 10.5 - S.Seconds())) << "an answer taken for a key";
  S.Type("q");
  EXPECT_EQ(S.Ending(15), "exit=0 key=[q]");
}

TEST(SixelTerminalTest, SilentTerminalGetsBrailleAfterItsWait) {
  Session S(Pixels(120, 40, 960, 640));
  ASSERT_TRUE(S.ReadUntil(Question, 10));
  const auto Asked = Clock::now();
  ASSERT_TRUE(S.ReadUntil(Braille, 10));
  const auto Waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - Asked);
  // The wait for an answer is 200 ms; the bound leaves a loaded machine room, and is still far
  // from a wait for the pause.
  EXPECT_LT(Waited.count(), 2000) << "the wait for an answer is 200 ms";
  EXPECT_EQ(S.Output.find("\x1bP"), std::string::npos);
  // An answer may still come, so the first look for a key reads the queue: the key ends the
  // run, but the shell does not get it.
  S.Type("q");
  EXPECT_EQ(S.Ending(15), "exit=0 key=[]");
}

// An answer that comes within the wait, though not at once, still gives the first frame as an
// image.
TEST(SixelTerminalTest, AnswerWithinTheWaitGivesTheImageFirst) {
  Session S(Pixels(120, 40, 960, 640));
  ASSERT_TRUE(S.ReadUntil(Question, 10));
  const auto Asked = Clock::now();
  std::this_thread::sleep_for(60ms);
  S.Type(SixelAnswer);
  const auto Answered = Clock::now();
  ASSERT_TRUE(S.ReadImages(2, 10)) << "no sixel images: the blank screen, then frame 1";
  ExpectFrameOne(S.Output, 0, Centred(960, 640));
  if (Answered - Asked < 150ms) { // not held up by a loaded machine past the wait
    EXPECT_EQ(S.Output.find(Braille), std::string::npos) << "braille before the image";
  }
  S.Type("q");
  EXPECT_EQ(S.Ending(15), "exit=0 key=[q]");
}

// A slow link: the answer comes after the wait, and the image follows it in the first pause,
// with no second round of questions; the answer is no key.
TEST(SixelTerminalTest, LateAnswerBringsTheImageInTheFirstPause) {
  Session S(Pixels(120, 40, 960, 640));
  ASSERT_TRUE(S.ReadUntil(Question, 10));
  ASSERT_TRUE(S.ReadUntil(Braille, 10)) << "no braille after the wait for an answer";
  const size_t FirstBraille = S.Output.find(Braille);
  S.Type(SixelAnswer);
  ASSERT_TRUE(S.ReadImages(1, 10, FirstBraille)) << "no sixel image after the answer";
  EXPECT_EQ(S.Output.find(Question, FirstBraille), std::string::npos) << "asked again";
  EXPECT_LT(S.Seconds(), 9.5) << "the image only with the second frame";
  ExpectFrameOne(S.Output, FirstBraille, Centred(960, 640));
  // The first pause ends at about 10 s; the answer must not count as a key there, so the next
  // frame follows. The terminal then hangs up, which ends the run at once (a test of its own).
  const size_t FirstImage = S.Output.size();
  ASSERT_TRUE(S.ReadImages(1, 20, FirstImage)) << "no second frame: the answer taken for a key";
  EXPECT_EQ(S.Output.find("exit="), std::string::npos);
}

TEST(SixelTerminalTest, KeyWaitingAtStartIsLeftForTheShell) {
  Session S(Pixels(120, 40, 960, 640), "x");
  ASSERT_TRUE(S.ReadUntil(Braille, 10));
  EXPECT_EQ(S.Output.find(Question), std::string::npos) << "asked with a key waiting";
  EXPECT_EQ(S.Ending(15), "exit=0 key=[x]");
  EXPECT_GT(S.Seconds(), 9.5) << "ended after the first pause";
}

TEST(SixelTerminalTest, KeyTypedWithTheAnswerEndsTheRun) {
  Session S(Pixels(120, 40, 960, 640));
  ASSERT_TRUE(S.ReadUntil(Question, 10));
  S.Type("k" + SixelAnswer);
  ASSERT_TRUE(S.ReadImages(2, 10)) << "no sixel images: the blank screen, then frame 1";
  ExpectFrameOne(S.Output, 0, Centred(960, 640));
  EXPECT_EQ(S.Ending(15), "exit=0 key=[]");
  EXPECT_GT(S.Seconds(), 9.5) << "ended after the first pause";
}

TEST(SixelTerminalTest, ResizeSwitchesBetweenSixelAndBraille) {
  Session S(Pixels(100, 40, 600, 520)); // too small for 640 x 480
  ASSERT_TRUE(S.ReadUntil(Question, 10));
  S.Type(SixelAnswer);
  ASSERT_TRUE(S.ReadUntil(Braille, 10));
  EXPECT_EQ(S.Output.find("\x1bP"), std::string::npos);

  size_t From = S.Output.size();
  S.Resize(Pixels(120, 40, 720, 520));
  ASSERT_TRUE(S.ReadImages(1, 10, From)) << "no sixel image after growing";
  const size_t Image = S.Output.find("\x1b[?80h", From);
  ASSERT_NE(Image, std::string::npos);
  ExpectFrameOne(S.Output, Image, Centred(720, 520));

  From = S.Output.size();
  S.Resize(Pixels(106, 40, 640, 520)); // 106 columns of 6 pixels hold only 636
  ASSERT_TRUE(S.ReadUntil(Braille, 10, From)) << "no braille after shrinking";
  EXPECT_NE(S.Output.find("\x1b[?80l", From), std::string::npos);
  EXPECT_EQ(S.Output.find("\x1bP", From), std::string::npos);
  S.Type("q");
  EXPECT_EQ(S.Ending(15), "exit=0 key=[q]");
}

// tmux says it draws sixel (3.5 does, as here, with its refusal of the largest image and its
// size) whatever the terminal outside it can show, and shows a placeholder where that one
// cannot: inside a multiplexer the picture is text, and nothing asks about images.
TEST(SixelTerminalTest, MultiplexerGetsTextWhateverItSaysItDraws) {
  const std::initializer_list<const char *> Multiplexers[] = {
      {"TMUX=/tmp/tmux-1000/default,4242,0", "TERM=tmux-256color"},
      {"STY=4242.pts-0.host", "TERM=screen.xterm-256color"},
  };
  for (const auto &Environment : Multiplexers) {
    const std::string Name = *Environment.begin();
    Session S(Pixels(160, 48, 1280, 768), "", Environment);
    ASSERT_TRUE(S.ReadUntil(Question, 10)) << Name;
    S.Type("\x1b[?1;2;4c\x1b[?2;3;0S\x1b[4;768;1280t\x1b[?1;2;4c");
    ASSERT_TRUE(S.ReadUntil(Braille, 10)) << Name << ": no braille";
    S.Type("q");
    EXPECT_EQ(S.Ending(15), "exit=0 key=[q]") << Name;
    EXPECT_EQ(S.Output.find("\x1bP"), std::string::npos) << Name << ": a sixel image";
    EXPECT_EQ(S.Output.find("\x1b_G"), std::string::npos) << Name << ": a graphics query";
    EXPECT_EQ(S.Output.find(AskGeometry), std::string::npos) << Name << ": asked the largest image";
  }
}

} // namespace

// A terminal that hangs up while its hang-up signal is ignored (as under nohup) ends the run at
// once, with the exit code of a lost display, instead of leaving it polling a dead terminal.
TEST(TerminalHangUpTest, EndsTheRunWithCodeOne) {
  int Terminal = -1;
  winsize Size = Pixels(80, 24, 0, 0);
  const pid_t Cube = forkpty(&Terminal, nullptr, nullptr, &Size);
  if (Cube == 0) {
    SetTerminalEnvironment(); // braille, which the test waits for
    signal(SIGHUP, SIG_IGN);
    execl(CUBE_PROGRAM, CUBE_PROGRAM, static_cast<char *>(nullptr));
    _exit(127);
  }
  std::string Output;
  const auto Deadline = Clock::now() + 10s;
  while (Output.find(Braille) == std::string::npos && Clock::now() < Deadline) {
    pollfd Watch{Terminal, POLLIN, 0};
    char Bytes[4096];
    if (poll(&Watch, 1, 100) > 0) {
      const ssize_t Read = read(Terminal, Bytes, sizeof Bytes);
      if (Read > 0)
        Output.append(Bytes, static_cast<size_t>(Read));
    }
  }
  ASSERT_NE(Output.find(Braille), std::string::npos) << "no picture";
  close(Terminal);
  int Status = 0;
  pid_t Ended = 0;
  for (int Tries = 0; Tries < 500 && Ended == 0; ++Tries) {
    std::this_thread::sleep_for(10ms);
    Ended = waitpid(Cube, &Status, WNOHANG);
  }
  if (Ended == 0) {
    kill(Cube, SIGKILL);
    waitpid(Cube, nullptr, 0);
  }
  ASSERT_EQ(Ended, Cube) << "still running 5 s after the hang-up";
  ASSERT_TRUE(WIFEXITED(Status));
  EXPECT_EQ(WEXITSTATUS(Status), 1);
}
