// End-to-end tests of the built program in a pseudo-terminal that the test plays: a terminal
// that speaks kitty's graphics protocol, one whose locale is not UTF-8, and the Linux console.
// Each test takes the program's real ten-second pause.
#include "tests/pictures/kitty_decoder.h"
#include "tests/support/pty_session.h"
#include "tests/support/reference_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

const std::string Question = "\x1b[c";
const std::string GraphicsQuery = "\x1b_G";
// kitty's answers, and the attributes of a terminal that draws sixels as well (WezTerm).
const std::string KittyAnswer = "\x1b_Gi=31;OK\x1b\\\x1b[?62;c";
const std::string BothAnswer = "\x1b_Gi=31;OK\x1b\\\x1b[?65;4;6;18;22c";
const std::string Braille = "\xe2\xa0";
const std::string DirectBlack = "\x1b[0;48;2;0;0;0m\x1b[2J";
const std::string DeleteImage = "\x1b_Ga=d,d=I,i=1,q=2\x1b\\";
const std::string LeaveScreen = "\x1b[0m\x1b[H\x1b[2J\x1b[?25h\x1b[?1049l";

const Framebuffer &FrameOne() {
  static const Framebuffer Frame = ReferencePicture(1);
  return Frame;
}

// Reads until the output from byte From holds Count whole kitty images; they are in Images.
bool ReadKittyImages(Session &S, size_t Count, std::vector<KittyImage> &Images, size_t From = 0) {
  for (int Tries = 0; Tries < 100; ++Tries) {
    Images.clear();
    if (DecodeKittyImages(std::string_view(S.Output).substr(From), Images).empty() &&
        Images.size() >= Count)
      return true;
    S.ReadUntil("\x1b_G no such thing", 0.1, S.Output.size());
  }
  return false;
}

// The image shows frame 1, each pixel a square of Scale x Scale, in its exact colours.
void ExpectFrameOne(const KittyImage &Image, int Scale = 1) {
  const Framebuffer &Frame = FrameOne();
  ASSERT_EQ(Image.Width, Frame.Width * Scale);
  ASSERT_EQ(Image.Height, Frame.Height * Scale);
  for (int Y = 0; Y < Image.Height; ++Y)
    for (int X = 0; X < Image.Width; ++X) {
      const Rgb C = ReferenceColour(Frame.At(X / Scale, Y / Scale));
      ASSERT_EQ(Image.Pixels[static_cast<size_t>(Y) * Image.Width + X],
                (std::array<int, 3>{C.R, C.G, C.B}))
          << "pixel " << X << ", " << Y;
    }
}

TEST(KittyTerminalTest, ShowsFrameOneExactlyAndDeletesTheImageAtTheEnd) {
  Session S(Pixels(120, 40, 960, 640), "", {"TERM=xterm-kitty", "COLORTERM=truecolor"});
  ASSERT_TRUE(S.ReadUntil(GraphicsQuery, 10));
  ASSERT_TRUE(S.ReadUntil(Question, 10));
  EXPECT_LT(S.Output.find(GraphicsQuery), S.Output.find(Question)) << "the query comes first";
  S.Type(BothAnswer);
  std::vector<KittyImage> Images;
  ASSERT_TRUE(ReadKittyImages(S, 2, Images)) << "no kitty images: the blank screen, frame 1";
  ExpectFrameOne(Images.back());
  const size_t Image = S.Output.find("\x1b_Ga=T");
  // kitty's description has no background erase: the screen is painted with black spaces.
  // 960 x 640 pixels in cells of 8 x 16: the screen centred, 160 and 80 pixels in, which is
  // the corner of cell 21, 6.
  EXPECT_NE(S.Output.rfind(DirectBlack + "\x1b[?7l\x1b[1H" + std::string(120, ' '), Image),
            std::string::npos)
      << "a screen of #000000 first";
  EXPECT_NE(S.Output.rfind("\x1b[?7h\x1b[6;21H", Image), std::string::npos)
      << "then the cursor at the image's corner";
  EXPECT_EQ(Images.back().Keys.substr(0, 24), "a=T,f=100,i=1,q=2,C=1,m=") << "no offset";
  EXPECT_EQ(S.Output.find("\x1bP"), std::string::npos)
      << "sixels, though kitty's protocol is offered";
  EXPECT_EQ(S.Output.find(Braille), std::string::npos);
  S.Type("q");
  EXPECT_EQ(S.Ending(15), "exit=0 key=[q]");
  EXPECT_NE(S.Output.find(DeleteImage + LeaveScreen, Image), std::string::npos)
      << "the image deleted, then the alternate screen left";
}

// A text area of 1350 x 988 pixels in cells of 9 x 19 holds the screen twice: 1280 x 960,
// centred 35 and 14 pixels in, which is cell 4, 1 and an offset of 8, 14 in it.
TEST(KittyTerminalTest, ScalesTheImageAndCentresItToThePixel) {
  Session S(Pixels(150, 52, 1350, 988), "", {"TERM=xterm-kitty"});
  ASSERT_TRUE(S.ReadUntil(Question, 10));
  S.Type(KittyAnswer);
  std::vector<KittyImage> Images;
  ASSERT_TRUE(ReadKittyImages(S, 2, Images));
  ExpectFrameOne(Images.back(), 2);
  const size_t Image = S.Output.rfind("\x1b_Ga=T");
  EXPECT_EQ(S.Output.substr(Image - 6, 6), "\x1b[1;4H");
  const std::string Keys = "a=T,f=100,i=1,q=2,C=1,X=8,Y=14,m=";
  EXPECT_EQ(Images.back().Keys.substr(0, Keys.size()), Keys);
}

// The sizes at which the picture changes, resize after resize: an image from a text area of
// 640 x 480 pixels on, at scale 2 from 1280 x 960 on, braille one cell short of 640 x 480.
// The image's corner is the text area's margin in cells of 8 x 16: Left / 8 + 1, Top / 16 + 1.
TEST(KittyTerminalTest, SwitchesAtTheExactSizesOfEachScale) {
  const struct {
    int Columns, Rows; // of 8 x 16 pixels
    int Scale;         // 0: braille
    std::string Corner;
  } Steps[] = {
      {80, 30, 1, "\x1b[H"},        // 640 x 480: just the screen
      {79, 30, 0, ""},              // 632 x 480
      {80, 29, 0, ""},              // 640 x 464
      {159, 60, 1, "\x1b[16;40H"},  // 1272 x 960: margin 316, 240
      {160, 60, 2, "\x1b[H"},       // 1280 x 960: twice the screen
      {160, 59, 1, "\x1b[15;41H"},  // 1280 x 944: margin 320, 232
      {320, 120, 4, "\x1b[H"},      // 2560 x 1920: four times the screen
      {400, 150, 4, "\x1b[16;41H"}, // 3200 x 2400: never more than four, margin 320, 240
      {80, 30, 1, "\x1b[H"},
  };
  Session S(Pixels(80, 30, 640, 480), "", {"TERM=xterm-kitty"});
  ASSERT_TRUE(S.ReadUntil(Question, 10));
  S.Type(KittyAnswer);
  size_t From = 0;
  int Before = 0;
  for (const auto &Step : Steps) {
    const std::string Size = std::to_string(Step.Columns) + " x " + std::to_string(Step.Rows);
    if (From > 0)
      S.Resize(Pixels(Step.Columns, Step.Rows, Step.Columns * 8, Step.Rows * 16));
    std::vector<KittyImage> Images;
    if (Step.Scale == 0) {
      ASSERT_TRUE(S.ReadUntil(Braille, 10, From)) << "no braille at " << Size;
      EXPECT_EQ(S.Output.find(DeleteImage, From) != std::string::npos, Before != 0)
          << "the image deleted, only when there was one, at " << Size;
    } else {
      ASSERT_TRUE(ReadKittyImages(S, From == 0 ? 2 : 1, Images, From)) << "no image at " << Size;
      ExpectFrameOne(Images.back(), Step.Scale);
      const size_t Image = S.Output.rfind("\x1b_Ga=T");
      EXPECT_EQ(S.Output.substr(Image - Step.Corner.size(), Step.Corner.size()), Step.Corner)
          << Size;
    }
    From = S.Output.size();
    Before = Step.Scale;
  }
}

TEST(KittyTerminalTest, ResizeSwitchesBetweenTheImageAndBraille) {
  Session S(Pixels(100, 40, 600, 520), "", {"TERM=xterm-kitty"}); // too small for 640 x 480
  ASSERT_TRUE(S.ReadUntil(Question, 10));
  S.Type(KittyAnswer);
  ASSERT_TRUE(S.ReadUntil(Braille, 10));
  EXPECT_EQ(S.Output.find("\x1b_Ga=T"), std::string::npos);

  size_t From = S.Output.size();
  S.Resize(Pixels(120, 40, 720, 520));
  std::vector<KittyImage> Images;
  ASSERT_TRUE(ReadKittyImages(S, 1, Images, From)) << "no image after growing";
  ExpectFrameOne(Images.back());

  From = S.Output.size();
  S.Resize(Pixels(106, 40, 640, 520)); // 106 columns of 6 pixels hold only 636
  ASSERT_TRUE(S.ReadUntil(Braille, 10, From)) << "no braille after shrinking";
  EXPECT_NE(S.Output.find(DeleteImage, From), std::string::npos) << "the image left behind";
  S.Type("q");
  EXPECT_EQ(S.Ending(15), "exit=0 key=[q]");
}

// A stop gives the terminal back as the exit does, the image deleted first; taken again, the
// whole picture comes back, and so on at every stop; the image is deleted at the end too. The
// shell is the session's leader, so its process group is orphaned and the stop itself is
// dropped: the program goes on at once, still in the foreground.
TEST(KittyTerminalTest, EveryStopDeletesTheImageAndTheTerminalTakenAgainShowsItWhole) {
  Session S(Pixels(120, 40, 960, 640), "", {"TERM=xterm-kitty"});
  ASSERT_TRUE(S.ReadUntil(Question, 10));
  S.Type(KittyAnswer);
  std::vector<KittyImage> Images;
  ASSERT_TRUE(ReadKittyImages(S, 2, Images));
  for (int Stop = 1; Stop <= 2; ++Stop) {
    const size_t From = S.Output.size();
    ASSERT_EQ(kill(-S.Shell, SIGTSTP), 0);
    ASSERT_TRUE(S.ReadUntil(DeleteImage + LeaveScreen, 10, From))
        << "the image left on stop " << Stop;
    const size_t Back = S.Output.find(DeleteImage + LeaveScreen, From);
    ASSERT_TRUE(S.ReadUntil("\x1b[?1049h", 10, Back)) << "the terminal not taken again";
    ASSERT_TRUE(ReadKittyImages(S, 1, Images, Back))
        << "the picture not shown whole again after stop " << Stop;
    ExpectFrameOne(Images.back());
  }
  const size_t Last = S.Output.size();
  S.Type("q");
  EXPECT_EQ(S.Ending(15), "exit=0 key=[q]");
  EXPECT_NE(S.Output.find(DeleteImage + LeaveScreen, Last), std::string::npos)
      << "the image left at the end";
}

// The peak resident memory of process Pid in kB (VmHWM), or -1 when it cannot be read.
long PeakMemoryKb(pid_t Pid) {
  std::ifstream Status("/proc/" + std::to_string(Pid) + "/status");
  for (std::string Line; std::getline(Status, Line);)
    if (Line.starts_with("VmHWM:"))
      return std::stol(Line.substr(6));
  return -1;
}

// A terminal that reports the largest size there is, in cells and in pixels: braille for a
// terminal without images, a kitty image for one with; either within a second or two, and the
// program's memory stays small, as the picture can show no more than the screen's pixels.
TEST(LargeTerminalTest, TheLargestReportedSizeCostsLittle) {
  for (const bool Kitty : {false, true}) {
    Session S(Pixels(65535, 65535, 65535, 65535), "", {Kitty ? "TERM=xterm-kitty" : "TERM=xterm"});
    ASSERT_TRUE(S.ReadUntil(Question, 10));
    S.Type(Kitty ? KittyAnswer : "\x1b[?62;c");
    std::vector<KittyImage> Images;
    if (Kitty)
      ASSERT_TRUE(ReadKittyImages(S, 2, Images)) << "no kitty image";
    else
      ASSERT_TRUE(S.ReadUntil(Braille, 10)) << "no braille";
    const pid_t Cube = S.Program();
    const long Peak = PeakMemoryKb(Cube);
    ASSERT_GT(Peak, 0);
    EXPECT_LT(Peak, 24 * 1024) << (Kitty ? "kitty image" : "braille");
  }
}

// Under a limit on its address space, a terminal of the largest size in pixels still gets a
// picture: a sixel image, whose buffers hold the image's rows and not the margin's, where its
// memory can be had, and else the text picture, not the kernel's message.
TEST(LargeTerminalTest, UnderAMemoryLimitTheNextPictureStands) {
  struct Case {
    const char *Term;
    std::string Answer;
    int LimitKb;
    std::string Picture; // what begins it
  } Cases[] = {
      {"TERM=xterm", "\x1b[?2;3S\x1b[?63;4c", 64 * 1024, "\x1bP9;1;0q"},
      {"TERM=xterm", "\x1b[?2;3S\x1b[?63;4c", 10 * 1024, Braille},
      {"TERM=xterm-kitty", KittyAnswer, 10 * 1024, Braille},
  };
  for (const Case &C : Cases) {
    const std::string Line =
        "ulimit -v " + std::to_string(C.LimitKb) + "; " + std::string(SessionShellLine);
    Session S(Pixels(120, 40, 65535, 65535), "", {C.Term}, Line.c_str());
    const std::string Name = std::string(C.Term) + " in " + std::to_string(C.LimitKb) + " KB";
    ASSERT_TRUE(S.ReadUntil(Question, 10)) << Name;
    S.Type(C.Answer);
    EXPECT_TRUE(S.ReadUntil(C.Picture, 10)) << Name << ": not the picture expected";
    EXPECT_EQ(S.Output.find("Graphics Error"), std::string::npos) << Name;
  }
}

// The cells of an 80 x 24 terminal that Output leaves lit: printable characters placed at the
// cursor, which cursor positions move, on a screen that ED 2 clears; colours, modes and the
// graphics query are skipped.
std::vector<std::string> TextScreen(std::string_view Output) {
  std::vector<std::string> Screen(24, std::string(80, ' '));
  int Row = 0, Column = 0;
  for (size_t I = 0; I < Output.size(); ++I) {
    const char C = Output[I];
    if (C == '\x1b' && I + 1 < Output.size() && Output[I + 1] == '[') {
      size_t Final = I + 2;
      while (Final < Output.size() && !(Output[Final] >= '@' && Output[Final] <= '~'))
        ++Final;
      const std::string Parameters(Output.substr(I + 2, Final - I - 2));
      if (Final < Output.size() && Output[Final] == 'H') {
        Row = Column = 0;
        if (std::sscanf(Parameters.c_str(), "%d;%d", &Row, &Column) == 2) {
          --Row;
          --Column;
        }
      } else if (Final < Output.size() && Output[Final] == 'J' && Parameters == "2") {
        Screen.assign(24, std::string(80, ' '));
      }
      I = Final;
    } else if (C == '\x1b' && I + 1 < Output.size() && Output[I + 1] == '_') {
      I = Output.find("\x1b\\", I) + 1;
    } else if (C >= ' ' && C <= '~' && Row >= 0 && Row < 24 && Column >= 0 && Column < 80) {
      Screen[Row][Column++] = C;
    }
  }
  return Screen;
}

// The picture in ASCII in an 80 x 24 terminal: not one byte above 0x7F, and the cells lit just
// where frame 1 has lit pixels. 80 x 24 cells hold 128 x 96 square dots of 5 x 5 pixels, so a
// cell is 10 x 20 pixels; the 64 cells of a row are centred from column 9 on. The characters
// keep lines lines: each kind of line is among them.
void ExpectAsciiFrameOne(Session &S, const std::string &Answer) {
  ASSERT_TRUE(S.ReadUntil(Question, 10));
  S.Type(Answer);
  ASSERT_TRUE(S.ReadUntil("\x1b[?1049h", 10));
  S.Type("q");
  ASSERT_EQ(S.Ending(15), "exit=0 key=[q]");
  const auto Above = std::find_if(S.Output.begin(), S.Output.end(),
                                  [](char C) { return static_cast<unsigned char>(C) > 0x7F; });
  EXPECT_EQ(Above, S.Output.end()) << "a byte above 0x7F at " << Above - S.Output.begin();
  const size_t Start = S.Output.find("\x1b[?1049h"), End = S.Output.find(LeaveScreen);
  ASSERT_NE(End, std::string::npos);
  const std::vector<std::string> Screen = TextScreen(S.Output.substr(Start, End - Start));
  const Framebuffer &Frame = FrameOne();
  std::string Kinds;
  for (int Row = 0; Row < 24; ++Row)
    for (int Column = 0; Column < 80; ++Column) {
      bool Lit = false;
      for (int Y = Row * 20; Y < Row * 20 + 20; ++Y)
        for (int X = (Column - 8) * 10; Column >= 8 && Column < 72 && X < (Column - 7) * 10; ++X)
          Lit = Lit || Frame.At(X, Y) != 0;
      const char Shown = Screen[Row][Column];
      EXPECT_EQ(Shown != ' ', Lit)
          << "cell " << Column + 1 << ", " << Row + 1 << ": '" << Shown << "'";
      if (Kinds.find(Shown) == std::string::npos)
        Kinds += Shown;
    }
  for (const char Kind : std::string("-/\\|"))
    EXPECT_NE(Kinds.find(Kind), std::string::npos) << "no '" << Kind << "' in " << Kinds;
}

// A multiplexer whose type has eight colours shows a bright one as bold, and a bold braille
// dot runs into its neighbour: there the lines are in the normal green. Terminals themselves
// get the light green of the screen's colour 10.
TEST(BrailleTerminalTest, EightColourMultiplexersGetTheNormalGreen) {
  struct Case {
    std::initializer_list<const char *> Environment;
    const char *Green, *NotGreen;
  } Cases[] = {
      {{"TERM=screen", "STY=4242.pts-0.host"}, "\x1b[32m", "\x1b[92m"},
      {{"TERM=tmux-256color", "TMUX=/tmp/tmux-0/default,1,0", "STY=4242.pts-0.host"},
       "\x1b[32m",
       "\x1b[92m"},
      {{"TERM=tmux-256color", "TMUX=/tmp/tmux-0/default,1,0"}, "\x1b[92m", "\x1b[32m"},
      {{"TERM=xterm"}, "\x1b[92m", "\x1b[32m"},
  };
  for (const Case &C : Cases) {
    const std::string Name = *C.Environment.begin();
    Session S(Pixels(80, 24, 0, 0), "", C.Environment);
    ASSERT_TRUE(S.ReadUntil(Question, 10)) << Name;
    S.Type("\x1b[?1;2c");
    ASSERT_TRUE(S.ReadUntil(Braille, 10)) << Name;
    ASSERT_TRUE(S.ReadUntil("\x1b[?25l\x1b[H", 10, S.Output.find(Braille))) << Name;
    EXPECT_NE(S.Output.find(C.Green), std::string::npos) << Name;
    EXPECT_EQ(S.Output.find(C.NotGreen), std::string::npos) << Name;
  }
}

TEST(AsciiTerminalTest, LocaleWithoutUtf8GetsAsciiOnly) {
  Session S(Pixels(80, 24, 0, 0), "", {"LC_ALL=C"});
  ExpectAsciiFrameOne(S, "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c");
}

TEST(AsciiTerminalTest, LinuxConsoleGetsOnlyItsFontsCharactersAndNoGraphicsQuery) {
  Session S(Pixels(80, 24, 0, 0), "", {"TERM=linux"});
  ExpectAsciiFrameOne(S, "\x1b[?6c");
  EXPECT_EQ(S.Output.find(GraphicsQuery), std::string::npos);
}

// A terminal that cannot address the cursor is no display: not one escape byte, and with no
// window either, the kernel's message and exit status 1.
TEST(NoCursorAddressingTest, GetsNoEscapeByteTheMessageAndExitOne) {
  for (const char *Term : {"TERM=dumb", "TERM", "TERM=emacs", "TERM=vt52"}) {
    Session S(Pixels(80, 24, 0, 0), "", {Term});
    EXPECT_EQ(S.Ending(5), "exit=1 key=[]") << Term;
    EXPECT_NE(S.Output.find("Graphics Error: Graphics not initialized (use InitGraph)\r\n"),
              std::string::npos)
        << Term;
    EXPECT_EQ(S.Output.find('\x1b'), std::string::npos) << Term;
  }
}

} // namespace
