// The built cube in a window on a private X server: what the window shows, how keys, the close
// request, exposure, resizing and a lost server end or leave the run, and where the program
// goes when the display's server is gone.

// GoogleTest first: Xlib's macros (None among them) would clash with its names.
#include <gtest/gtest.h>

#include "tests/window/cube_run.h"
#include "tests/window/x_proxy.h"
#include "tests/window/x_server.h"
#include "tests/window/x_window.h"

#include <X11/keysym.h>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <random>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// How long a test waits for what comes at once on an idle machine: a window, a picture, an end.
// Waits end as soon as their condition holds, so a loaded machine only makes them longer.
constexpr auto Patience = 10s;

// Reads the window until it shows Want or Deadline passes; how it last differed.
std::string WaitForPicture(Display *X, Window Shown, const Image &Want,
                           Clock::time_point Deadline) {
  for (;;) {
    const std::string Differs = Difference(ReadWindow(X, Shown), Want);
    if (Differs.empty() || Clock::now() >= Deadline)
      return Differs;
    std::this_thread::sleep_for(20ms);
  }
}

class CubeWindow : public testing::Test {
protected:
  XServer Server;
  Display *X = nullptr;
  CubeRun Run;

  void SetUp() override { StartServer("1600x1200"); }

  void StartServer(const std::string &ScreenSize) {
    Server = StartXServer(ScreenSize);
    ASSERT_FALSE(Server.Name.empty()) << "Xvfb did not start";
    X = ConnectTo(Server.Name);
    ASSERT_NE(X, nullptr);
  }

  void TearDown() override {
    StopCube(Run);
    LoseServer();
  }

  // Starts cube and returns its window once it is there.
  Window StartCubeWindow(bool WithTerminal = false) {
    Run = StartCube(Server.Name, WithTerminal);
    return FindCubeWindow(X, Run.Started + Patience);
  }

  // Ends the run with the window's close request, which ends it at once with 0 (a test of its
  // own), once the test has seen what it waited for.
  void CloseWindow(Window Shown) {
    RequestClose(X, Shown);
    const std::optional<int> Code = WaitForExit(Run, Clock::now() + Patience);
    ASSERT_TRUE(Code) << "still running after the close request";
    EXPECT_EQ(*Code, 0);
  }

  void LoseServer() {
    if (X)
      XCloseDisplay(X);
    X = nullptr;
    StopXServer(Server);
  }
};

TEST_F(CubeWindow, ShowsThePictureAgainAfterItIsUnmappedAndMapped) {
  const Window Shown = StartCubeWindow();
  ASSERT_NE(Shown, 0u);
  const Image Want = FrameOne(2, 1280, 960);
  ASSERT_EQ(WaitForPicture(X, Shown, Want, Clock::now() + Patience), "");
  UnmapAndMap(X, Shown);
  EXPECT_EQ(WaitForPicture(X, Shown, Want, Clock::now() + Patience), "");
}

// Resized, the window shows the picture at the largest whole scale that fits both its width and
// its height, centred: the smaller of the two scales they allow.
struct ResizeCase {
  const char *Name;
  int Width, Height, Scale;
};

void PrintTo(const ResizeCase &Case, std::ostream *Out) {
  *Out << Case.Width << "x" << Case.Height;
}

class CubeWindowResized : public CubeWindow, public testing::WithParamInterface<ResizeCase> {
protected:
  void SetUp() override { StartServer("2000x1600"); } // room for three times 640 x 480
};

TEST_P(CubeWindowResized, ShowsThePictureAtTheLargestWholeScaleCentred) {
  const ResizeCase &Case = GetParam();
  const Window Shown = StartCubeWindow();
  ASSERT_NE(Shown, 0u);
  Resize(X, Shown, Case.Width, Case.Height);
  EXPECT_EQ(WaitForPicture(X, Shown, FrameOne(Case.Scale, Case.Width, Case.Height),
                           Clock::now() + Patience),
            "");
}

INSTANTIATE_TEST_SUITE_P(Sizes, CubeWindowResized,
                         testing::Values(ResizeCase{"OneEachWay", 700, 500, 1},
                                         ResizeCase{"WideEnoughForTwo", 1400, 500, 1},
                                         ResizeCase{"HighEnoughForTwo", 700, 1000, 1},
                                         ResizeCase{"WideEnoughForThree", 1990, 1100, 2},
                                         ResizeCase{"HighEnoughForThree", 1300, 1500, 2},
                                         ResizeCase{"ThreeWithOddMargins", 1931, 1443, 3}),
                         [](const testing::TestParamInfo<ResizeCase> &Info) {
                           return std::string(Info.param.Name);
                         });

TEST_F(CubeWindow, AKeyEarlyInThePauseEndsTheRunWhenThePauseEnds) {
  const Window Shown = StartCubeWindow();
  ASSERT_NE(Shown, 0u);
  PressKeys(X, Shown, {XK_a});
  const std::optional<int> Code = WaitForExit(Run, Run.Started + 20s + Patience);
  ASSERT_TRUE(Code) << "still running long after the pause";
  EXPECT_EQ(*Code, 0);
  EXPECT_GE(Run.Ended - Run.Started, 10s);
  EXPECT_LT(Run.Ended - Run.Started, 20s) << "not ended by the first pause's end";
  EXPECT_EQ(FindCubeWindow(X, Clock::now()), 0u) << "the window is still there";
}

TEST_F(CubeWindow, ModifierKeysOnTheirOwnAreNoKeystroke) {
  const Window Shown = StartCubeWindow();
  ASSERT_NE(Shown, 0u);
  for (const KeySym Modifier :
       {XK_Shift_L, XK_Control_L, XK_Alt_L, XK_Super_L, XK_Shift_R, XK_Control_R, XK_Alt_R,
        XK_Super_R, XK_ISO_Level3_Shift, XK_Mode_switch})
    PressKeys(X, Shown, {Modifier});
  // A keystroke would end the run when the first pause ends; instead frame 2 follows.
  ASSERT_EQ(WaitForPicture(X, Shown, FramePicture(2, 2, 1280, 960), Run.Started + 20s + Patience),
            "")
      << "a modifier ended the first pause's run";
  CloseWindow(Shown);
}

// The pause sleeps, also with a key waiting: it takes the processor for a small part of its time
// only, however busy the machine.
TEST_F(CubeWindow, ThePauseSleepsWithAKeyWaiting) {
  const Window Shown = StartCubeWindow();
  ASSERT_NE(Shown, 0u);
  ASSERT_EQ(WaitForPicture(X, Shown, FrameOne(2, 1280, 960), Clock::now() + Patience), "");
  PressKeys(X, Shown, {XK_a});
  const std::chrono::milliseconds Before = ProcessorTime(Run);
  const Clock::time_point From = Clock::now();
  std::this_thread::sleep_until(Run.Started + 9s);
  const std::chrono::milliseconds Used = ProcessorTime(Run) - Before;
  const auto Span = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - From);
  EXPECT_LT(Used * 4, Span) << "the pause used " << Used.count() << " ms of processor time in "
                            << Span.count() << " ms";
  const std::optional<int> Code = WaitForExit(Run, Run.Started + 13s);
  ASSERT_TRUE(Code) << "still running three seconds after the pause";
  EXPECT_EQ(*Code, 0);
}

TEST_F(CubeWindow, TheCloseRequestEndsTheRunAtOnce) {
  const Window Shown = StartCubeWindow();
  ASSERT_NE(Shown, 0u);
  RequestClose(X, Shown);
  const Clock::time_point Asked = Clock::now();
  const std::optional<int> Code = WaitForExit(Run, Asked + Patience);
  ASSERT_TRUE(Code) << "still running after the close request";
  EXPECT_LT(Run.Ended - Asked, 10s) << "not ended before a pause's end";
  EXPECT_EQ(*Code, 0);
  EXPECT_EQ(ErrorText(Run), "");
}

// Ctrl+Pause in the window, with either Ctrl, and SIGINT are the same Ctrl-Break: recorded,
// acted on at exit.
enum class Break { CtrlPause, RightCtrlPause, Interrupt };

class CubeWindowBreak : public CubeWindow, public testing::WithParamInterface<Break> {};

TEST_P(CubeWindowBreak, EndsTheRunAfterThePauseWithCaretCAndCode255) {
  const Window Shown = StartCubeWindow();
  ASSERT_NE(Shown, 0u);
  if (GetParam() == Break::CtrlPause)
    PressKeys(X, Shown, {XK_Control_L, XK_Pause});
  else if (GetParam() == Break::RightCtrlPause)
    PressKeys(X, Shown, {XK_Control_R, XK_Pause});
  else
    kill(Run.Pid, SIGINT);
  const std::optional<int> Code = WaitForExit(Run, Run.Started + 20s + Patience);
  ASSERT_TRUE(Code) << "still running long after the pause";
  EXPECT_EQ(*Code, 255);
  EXPECT_GE(Run.Ended - Run.Started, 10s);
  EXPECT_LT(Run.Ended - Run.Started, 20s) << "not ended by the first pause's end";
  EXPECT_EQ(ErrorText(Run), "^C\n");
}

INSTANTIATE_TEST_SUITE_P(Both, CubeWindowBreak,
                         testing::Values(Break::CtrlPause, Break::RightCtrlPause, Break::Interrupt),
                         [](const testing::TestParamInfo<Break> &Info) {
                           return Info.param == Break::CtrlPause        ? "CtrlPause"
                                  : Info.param == Break::RightCtrlPause ? "RightCtrlPause"
                                                                        : "Sigint";
                         });

TEST_F(CubeWindow, AKeyInItsTerminalCountsAndStaysForTheShell) {
  const Window Shown = StartCubeWindow(true);
  ASSERT_NE(Shown, 0u);
  ASSERT_EQ(write(Run.TerminalMaster, "x", 1), 1);
  const std::optional<int> Code = WaitForExit(Run, Run.Started + 20s + Patience);
  ASSERT_TRUE(Code) << "still running long after the pause";
  EXPECT_EQ(*Code, 0);
  EXPECT_GE(Run.Ended - Run.Started, 10s);
  EXPECT_LT(Run.Ended - Run.Started, 20s) << "not ended by the first pause's end";
  termios After;
  ASSERT_EQ(tcgetattr(Run.TerminalSlave, &After), 0);
  EXPECT_TRUE(SameModes(Run.TerminalModes, After)) << "the terminal's modes were not given back";
  int Pending = 0;
  ioctl(Run.TerminalSlave, FIONREAD, &Pending);
  EXPECT_EQ(Pending, 1) << "the key was not left for the shell";
}

// The user sees the program's own line on the terminal given back, not Xlib's report.
TEST_F(CubeWindow, ALostServerEndsTheRunWithCode1AndTheTerminalGivenBack) {
  const Window Shown = StartCubeWindow(true);
  ASSERT_NE(Shown, 0u);
  LoseServer();
  EXPECT_TRUE(TerminalShows(Run, "Display lost\r\n", Clock::now() + Patience))
      << "no word of the lost display on the terminal";
  const std::optional<int> Code = WaitForExit(Run, Clock::now() + Patience);
  ASSERT_TRUE(Code) << "still running long after the server went";
  EXPECT_EQ(*Code, 1);
  EXPECT_EQ(ErrorText(Run), "");
  termios After;
  ASSERT_EQ(tcgetattr(Run.TerminalSlave, &After), 0);
  EXPECT_TRUE(SameModes(Run.TerminalModes, After)) << "the terminal's modes were not given back";
}

TEST(CubeWithoutDisplay, AGoneServerFallsThroughToTheTerminal) {
  CubeRun Run = StartCube(UnusedDisplay(), true);
  EXPECT_TRUE(TerminalShows(Run, "\x1b[?1049h", Run.Started + Patience))
      << "the terminal's alternate screen did not come up";
  StopCube(Run);
}

TEST(CubeWithoutDisplay, AGoneServerAndNoTerminalGiveTheKernelsMessageAndCode1) {
  CubeRun Run = StartCube(UnusedDisplay(), false);
  const std::optional<int> Code = WaitForExit(Run, Run.Started + Patience);
  ASSERT_TRUE(Code);
  EXPECT_EQ(*Code, 1);
  EXPECT_EQ(ErrorText(Run), "Graphics Error: Graphics not initialized (use InitGraph)\n");
  StopCube(Run);
}

// Servers as users run them: one that takes only clients with its cookie, and so refuses a
// client without one; one that asks such a client to authenticate instead, as servers with
// more authentication schemes do; and one reached over TCP, named by its address alone or as
// tcp/ADDRESS. The window opens on each and shows frame 1.
struct ServerCase {
  const char *Name;
  bool Cookie, Tcp;
  const char *Host;  // before the display's number in DISPLAY
  bool Authenticate; // reached through a proxy that asks for authentication
};

void PrintTo(const ServerCase &Case, std::ostream *Out) {
  *Out << Case.Name;
}

// Adds a cookie for Display to the authority file at Path, as a display manager does.
bool AddCookie(const std::string &Path, const std::string &Display, const std::string &Cookie) {
  const std::string Command =
      "xauth -q -f '" + Path + "' add '" + Display + "' . " + Cookie + " 2>/dev/null";
  return std::system(Command.c_str()) == 0;
}

class CubeWindowOnUsersServer : public testing::TestWithParam<ServerCase> {};

TEST_P(CubeWindowOnUsersServer, TheWindowOpens) {
  const ServerCase &Case = GetParam();
  char Directory[] = "/tmp/cube-window-XXXXXX";
  ASSERT_NE(mkdtemp(Directory), nullptr);
  XServerAccess Access{.Tcp = Case.Tcp};
  std::string Cookie;
  std::random_device Random;
  for (int Digit = 0; Digit < 32; ++Digit)
    Cookie += "0123456789abcdef"[Random() % 16];
  // The server takes every cookie in its file; its number is known only once it runs.
  if (Case.Cookie) {
    Access.AuthorityFile = std::string(Directory) + "/authority";
    ASSERT_TRUE(AddCookie(Access.AuthorityFile, ":0", Cookie)) << "xauth failed";
  }
  XServer Server = StartXServer("1600x1200", Access);
  ASSERT_FALSE(Server.Name.empty()) << "Xvfb did not start";
  std::optional<XProxy> Proxy;
  if (Case.Authenticate)
    Proxy.emplace(Server.Name);
  if (Proxy && Proxy->Name().empty()) {
    StopXServer(Server);
    FAIL() << "the proxy found no free display number";
  }
  // An address, not a name: a fresh system or a container may have no hosts file to say what
  // localhost is.
  const std::string Name = Proxy ? Proxy->Name() : Case.Host + Server.Name;
  std::vector<std::string> Environment;
  if (Case.Cookie) {
    ASSERT_TRUE(AddCookie(Access.AuthorityFile, Name, Cookie)) << "xauth failed";
    Environment.push_back("XAUTHORITY=" + Access.AuthorityFile);
    Display *Stranger = ConnectTo(Name);
    EXPECT_EQ(Stranger, nullptr) << "the server takes clients without the cookie";
    if (Stranger)
      XCloseDisplay(Stranger);
    setenv("XAUTHORITY", Access.AuthorityFile.c_str(), 1);
  }
  Display *X = ConnectTo(Name);
  unsetenv("XAUTHORITY");
  if (!X) {
    StopXServer(Server);
    FAIL() << "the test cannot connect to " << Name;
  }
  const int Asked = Proxy ? Proxy->AskedToAuthenticate() : 0;
  CubeRun Run = StartCube(CubeStart{.Display = Name, .Environment = Environment});
  const Window Shown = FindCubeWindow(X, Run.Started + 5s);
  EXPECT_NE(Shown, 0u) << "no window on " << Name;
  if (Shown) {
    EXPECT_EQ(WaitForPicture(X, Shown, FrameOne(2, 1280, 960), Clock::now() + 2s), "");
  }
  // Its look for the server, without a cookie, was answered Authenticate.
  if (Proxy) {
    EXPECT_GT(Proxy->AskedToAuthenticate(), Asked) << "cube was never asked to authenticate";
  }
  StopCube(Run);
  XCloseDisplay(X);
  Proxy.reset();
  StopXServer(Server);
  if (Case.Cookie)
    unlink(Access.AuthorityFile.c_str());
  rmdir(Directory);
}

INSTANTIATE_TEST_SUITE_P(
    Servers, CubeWindowOnUsersServer,
    testing::Values(ServerCase{"WithAccessControl", true, false, "", false},
                    ServerCase{"AskingToAuthenticate", true, false, "", true},
                    ServerCase{"OverTcp", false, true, "127.0.0.1", false},
                    ServerCase{"OverTcpWithItsProtocol", false, true, "tcp/127.0.0.1", false}),
    [](const testing::TestParamInfo<ServerCase> &Info) { return std::string(Info.param.Name); });

// The window opens at the largest whole multiple of the graphics mode that fits within nine
// tenths of the screen's usable area, and shows frame 1 at that scale.
struct ScreenCase {
  const char *Name, *Size;
  long UsableWidth, UsableHeight; // the work area a desktop names; 0 for none
  int Scale;
};

void PrintTo(const ScreenCase &Case, std::ostream *Out) {
  *Out << Case.Size;
  if (Case.UsableWidth)
    *Out << ", usable " << Case.UsableWidth << "x" << Case.UsableHeight;
}

class CubeWindowOnScreen : public CubeWindow, public testing::WithParamInterface<ScreenCase> {
protected:
  void SetUp() override { StartServer(GetParam().Size); }
};

TEST_P(CubeWindowOnScreen, OpensAtTheLargestWholeScaleThatFitsNineTenthsOfTheUsableArea) {
  const ScreenCase &Case = GetParam();
  if (Case.UsableWidth)
    SetWorkArea(X, Case.UsableWidth, Case.UsableHeight);
  const Window Shown = StartCubeWindow();
  ASSERT_NE(Shown, 0u) << "no window titled cube";
  const Image Want = FrameOne(Case.Scale, 640 * Case.Scale, 480 * Case.Scale);
  EXPECT_EQ(WaitForPicture(X, Shown, Want, Clock::now() + Patience), "");
}

INSTANTIATE_TEST_SUITE_P(Screens, CubeWindowOnScreen,
                         testing::Values(ScreenCase{"FullHd", "1920x1080", 0, 0, 2},
                                         ScreenCase{"FullHdWithAPanel", "1920x1080", 1920, 1040, 1},
                                         ScreenCase{"UltraHd", "3840x2160", 0, 0, 4},
                                         ScreenCase{"Xga", "1024x768", 0, 0, 1}),
                         [](const testing::TestParamInfo<ScreenCase> &Info) {
                           return std::string(Info.param.Name);
                         });

// On this screen the window opens at 640 x 480, and the whole screen holds the picture twice as
// large, centred.
class CubeWindowFullScreen : public CubeWindow {
protected:
  void SetUp() override { StartServer("1300x1000"); }
};

// Alt+Enter switches to the whole screen and back, under a window manager as on a desktop; it
// is no keystroke, so the run goes on past the first pause.
TEST_F(CubeWindowFullScreen, AltEnterSwitchesToTheWholeScreenAndBackAndTheRunGoesOn) {
  const Window Shown = StartCubeWindow();
  ASSERT_NE(Shown, 0u);
  ASSERT_TRUE(StartWindowManager(Server, X, Shown, Clock::now() + Patience))
      << "Openbox did not take the window over";
  ASSERT_EQ(WaitForPicture(X, Shown, FrameOne(1, 640, 480), Clock::now() + Patience), "");
  PressKeys(X, Shown, {XK_Alt_L, XK_Return});
  EXPECT_EQ(WaitForPicture(X, Shown, FrameOne(2, 1300, 1000), Clock::now() + Patience), "")
      << "after the first Alt+Enter";
  PressKeys(X, Shown, {XK_Alt_L, XK_Return});
  EXPECT_EQ(WaitForPicture(X, Shown, FrameOne(1, 640, 480), Clock::now() + Patience), "")
      << "after the second Alt+Enter";
  // A keystroke would end the run when the first pause ends; instead frame 2 follows.
  ASSERT_EQ(WaitForPicture(X, Shown, FramePicture(2, 1, 640, 480), Run.Started + 20s + Patience),
            "")
      << "Alt+Enter ended the first pause's run";
  CloseWindow(Shown);
}

// Held down, Alt+Enter repeats: it switches to the whole screen once and stays there while it is
// held, and its repeats are no keystroke either. The Enter of the keypad does it as well.
TEST_F(CubeWindowFullScreen, AHeldAltEnterSwitchesOnceAndIsNoKeystroke) {
  const Window Shown = StartCubeWindow();
  ASSERT_NE(Shown, 0u);
  ASSERT_TRUE(StartWindowManager(Server, X, Shown, Clock::now() + Patience))
      << "Openbox did not take the window over";
  ASSERT_EQ(WaitForPicture(X, Shown, FrameOne(1, 640, 480), Clock::now() + Patience), "");
  HoldKeys(X, Shown, {XK_Alt_L, XK_KP_Enter});
  // Held until a second after the window filled the screen: Return repeats meanwhile.
  bool Full = false, Back = false;
  for (Clock::time_point Now = Clock::now(), Until = Now + 3s; Now < Until; Now = Clock::now()) {
    XWindowAttributes Attributes;
    XGetWindowAttributes(X, Shown, &Attributes);
    const bool FullNow = Attributes.width == 1300 && Attributes.height == 1000;
    Back = Back || (Full && !FullNow);
    if (FullNow && !Full)
      Until = Now + 1s;
    Full = Full || FullNow;
    std::this_thread::sleep_for(5ms);
  }
  LetKeysGo(X, {XK_Alt_L, XK_KP_Enter});
  EXPECT_TRUE(Full) << "the held Alt+Enter did not switch to the whole screen";
  EXPECT_FALSE(Back) << "the window switched back while Alt+Enter was held";
  EXPECT_EQ(WaitForPicture(X, Shown, FrameOne(2, 1300, 1000), Clock::now() + Patience), "");
  EXPECT_FALSE(WaitForExit(Run, Run.Started + 11s)) << "the held Alt+Enter ended the first pause";
  CloseWindow(Shown);
}

} // namespace
