// The built cube as it starts and waits: a run in a terminal maps none of the window's
// libraries, and zlib only for the kitty picture, which passes over a zlib that cannot be
// loaded; display servers that go while the window opens, or never answer, end the run or
// are passed over within a bound, with the program's own text only; closed standard
// descriptors, too little memory, a poll that fails and quick stops and continues.

// GoogleTest first: Xlib's macros (None among them) would clash with its names.
#include <gtest/gtest.h>

#include "tests/window/cube_run.h"
#include "tests/window/image.h"
#include "tests/window/x_server.h"
#include "tests/window/x_window.h"

#include <X11/keysym.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr char KernelMessage[] = "Graphics Error: Graphics not initialized (use InitGraph)";

std::string ProcFile(pid_t Pid, const char *Name) {
  std::ifstream In("/proc/" + std::to_string(Pid) + "/" + Name);
  std::stringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

// The mapped files of the window's libraries and the console's (libdrm), one a line.
std::string WindowLibrariesMapped(pid_t Pid) {
  std::istringstream Maps(ProcFile(Pid, "maps"));
  std::string Line, Found;
  for (const char *Library : {"libSDL2", "libX11", "libxcb", "libwayland", "cube-window", "libdrm"})
    for (Maps.clear(), Maps.seekg(0); std::getline(Maps, Line);)
      if (Line.find(Library) != std::string::npos)
        Found += Line + "\n";
  return Found;
}

// The fields of /proc/PID/stat after the program's name: [0] is the state.
std::vector<std::string> StatFields(pid_t Pid) {
  const std::string Stat = ProcFile(Pid, "stat");
  std::istringstream After(Stat.substr(Stat.rfind(')') + 1));
  std::vector<std::string> Fields;
  for (std::string Field; After >> Field;)
    Fields.push_back(Field);
  return Fields;
}

// User and system time so far, in clock ticks.
long CpuTicks(pid_t Pid) {
  const std::vector<std::string> Fields = StatFields(Pid);
  return Fields.size() > 12 ? std::stol(Fields[11]) + std::stol(Fields[12]) : -1;
}

bool Stopped(pid_t Pid) {
  const std::vector<std::string> Fields = StatFields(Pid);
  return !Fields.empty() && (Fields[0] == "T" || Fields[0] == "t");
}

// Whether the terminal shows Text before Other, reading until one of them comes or Deadline.
bool TerminalShowsFirst(const CubeRun &Run, const std::string &Text, const std::string &Other,
                        Clock::time_point Deadline) {
  std::string Shown;
  while (Shown.find(Other) == std::string::npos && Clock::now() < Deadline) {
    pollfd Watch{Run.TerminalMaster, POLLIN, 0};
    char Buffer[256];
    ssize_t Length;
    if (poll(&Watch, 1, 20) > 0 && (Length = read(Run.TerminalMaster, Buffer, sizeof Buffer)) > 0)
      Shown.append(Buffer, static_cast<size_t>(Length));
    if (Shown.find(Text) != std::string::npos)
      return true;
  }
  return false;
}

bool TerminalGivenBack(const CubeRun &Run) {
  termios After;
  return tcgetattr(Run.TerminalSlave, &After) == 0 && SameModes(Run.TerminalModes, After);
}

std::string TemporaryDirectory() {
  char Name[] = "/tmp/cube-start-XXXXXX";
  return mkdtemp(Name) ? Name : "";
}

// A socket that takes connections and never answers, as a stopped server's does. The kernel
// accepts up to the backlog without the test's help.
struct SilentSocket {
  int Fd = -1;
  std::string Display; // as DISPLAY names it, for an X server's socket in the abstract namespace
  std::string Path;    // as WAYLAND_DISPLAY names it, for a compositor's

  SilentSocket(const SilentSocket &) = delete;
  SilentSocket() = default;
  ~SilentSocket() {
    if (Fd >= 0)
      close(Fd);
    if (!Path.empty())
      unlink(Path.c_str());
  }

  bool Listen(const sockaddr_un &Address, socklen_t Length) {
    Fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (Fd >= 0 && bind(Fd, reinterpret_cast<const sockaddr *>(&Address), Length) == 0 &&
        listen(Fd, 16) == 0)
      return true;
    close(Fd);
    Fd = -1;
    return false;
  }

  // The first display number from 600 whose X socket is free.
  bool ListenAsXServer() {
    for (int Number = 600; Number < 700; ++Number) {
      const std::string Name = "/tmp/.X11-unix/X" + std::to_string(Number);
      struct stat Existing;
      if (stat(Name.c_str(), &Existing) == 0)
        continue;
      sockaddr_un Address{};
      Address.sun_family = AF_UNIX;
      Name.copy(Address.sun_path + 1, sizeof Address.sun_path - 2);
      if (Listen(Address,
                 static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + Name.size()))) {
        // Appended: GCC 12 at -O3 takes ":" + a temporary string for an overlapping copy.
        Display = ":";
        Display += std::to_string(Number);
        return true;
      }
    }
    return false;
  }

  bool ListenAsCompositor(const std::string &Directory) {
    Path = Directory + "/wayland-silent";
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    Path.copy(Address.sun_path, sizeof Address.sun_path - 1);
    return Listen(Address, sizeof Address);
  }
};

bool Maps(pid_t Pid, const std::string &Library) {
  return ProcFile(Pid, "maps").find(Library) != std::string::npos;
}

// A terminal of 120 x 40 cells of 8 x 16 pixels: room for the screen as an image.
constexpr winsize ImageRoom{.ws_row = 40, .ws_col = 120, .ws_xpixel = 960, .ws_ypixel = 640};
// kitty's answers to the program's questions, those of a VT340, which draws sixels, and those
// of a terminal that draws both (WezTerm).
constexpr char KittyAnswers[] = "\x1b_Gi=31;OK\x1b\\\x1b[?62;c";
constexpr char SixelAnswers[] = "\x1b[?63;4c";
constexpr char BothAnswers[] = "\x1b_Gi=31;OK\x1b\\\x1b[?65;4;6;18;22c";

// Starts cube on a terminal of Type with room for an image, and gives Answers once the
// questions have come.
CubeRun StartAnswered(const char *Type, const char *Answers, CubeStart How = {}) {
  How.WithTerminal = true;
  How.TerminalSize = ImageRoom;
  How.Environment.push_back(std::string("TERM=") + Type);
  CubeRun Run = StartCube(How);
  if (TerminalShows(Run, "\x1b[c", Run.Started + 5s)) [[maybe_unused]]
    const ssize_t Written = write(Run.TerminalMaster, Answers, strlen(Answers));
  return Run;
}

// zlib is the kitty picture's alone: mapped once it shows, and not for a sixel image.
struct ZlibCase {
  const char *Name, *Type, *Answers;
  std::string Picture; // what starts the picture on the terminal
  bool Mapped;
};

void PrintTo(const ZlibCase &Case, std::ostream *Out) {
  *Out << Case.Name;
}

class ZlibMapped : public testing::TestWithParam<ZlibCase> {};

TEST_P(ZlibMapped, ForTheKittyPictureAlone) {
  const ZlibCase &Case = GetParam();
  CubeRun Run = StartAnswered(Case.Type, Case.Answers);
  ASSERT_TRUE(TerminalShows(Run, Case.Picture, Run.Started + 5s)) << "no picture";
  EXPECT_EQ(Maps(Run.Pid, "libz.so"), Case.Mapped);
  StopCube(Run);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, ZlibMapped,
    testing::Values(ZlibCase{"Kitty", "xterm-kitty", KittyAnswers, "\x1b_Ga=T", true},
                    ZlibCase{"Sixel", "xterm-256color", SixelAnswers, "\x1bP9;1;0q", false}),
    [](const testing::TestParamInfo<ZlibCase> &Info) { return Info.param.Name; });

// Where zlib cannot be loaded, kitty's protocol is passed over for the next picture the
// terminal shows: its sixels, or else text. The run goes on without a word, and a key ends it
// with 0.
struct MissingCase {
  const char *Name, *Answers;
  std::string Picture; // what starts the picture shown instead, once the answers are in
};

void PrintTo(const MissingCase &Case, std::ostream *Out) {
  *Out << Case.Name;
}

class ZlibMissing : public testing::TestWithParam<MissingCase> {};

TEST_P(ZlibMissing, TheNextPictureShows) {
  const MissingCase &Case = GetParam();
  const std::string Directory = TemporaryDirectory();
  const std::string Mark = Directory + "/refused";
  CubeRun Run =
      StartAnswered("xterm-kitty", Case.Answers,
                    {.Preload = MISSING_ZLIB, .Environment = {"MISSING_ZLIB_MARK=" + Mark}});
  std::string Shown;
  std::optional<int> Code;
  bool Typed = false;
  for (const Clock::time_point End = Run.Started + 15s; !Code && Clock::now() < End;) {
    pollfd Watch{Run.TerminalMaster, POLLIN, 0};
    char Buffer[4096];
    ssize_t Length;
    if (poll(&Watch, 1, 5) > 0 && (Length = read(Run.TerminalMaster, Buffer, sizeof Buffer)) > 0)
      Shown.append(Buffer, static_cast<size_t>(Length));
    if (!Typed && Shown.find(Case.Picture) != std::string::npos)
      Typed = write(Run.TerminalMaster, "x", 1) == 1;
    Code = WaitForExit(Run, Clock::now());
  }
  EXPECT_EQ(access(Mark.c_str(), F_OK), 0) << "the program did not try to load zlib";
  ASSERT_TRUE(Typed) << "the picture did not come";
  ASSERT_TRUE(Code) << "still running five seconds after the pause";
  EXPECT_EQ(*Code, 0);
  EXPECT_EQ(ErrorText(Run), "");
  EXPECT_EQ(Shown.find("\x1b_Ga=T"), std::string::npos) << "a kitty image without zlib";
  StopCube(Run);
  unlink(Mark.c_str());
  rmdir(Directory.c_str());
}

INSTANTIATE_TEST_SUITE_P(Terminals, ZlibMissing,
                         testing::Values(MissingCase{"KittyAndSixel", BothAnswers, "\x1bP9;1;0q"},
                                         MissingCase{"KittyOnly", KittyAnswers, "\x1b[2J"}),
                         [](const testing::TestParamInfo<MissingCase> &Info) {
                           return Info.param.Name;
                         });

TEST(StartInATerminal, MapsNoneOfTheWindowsLibraries) {
  CubeRun Run = StartCube(CubeStart{.WithTerminal = true});
  ASSERT_TRUE(TerminalShows(Run, "\x1b[?1049h", Run.Started + 5s)) << "no picture";
  EXPECT_EQ(WindowLibrariesMapped(Run.Pid), "");
  StopCube(Run);
}

// A server that takes the connection and never answers is passed over within a bound: for the
// terminal when there is one, else for the kernel's message and exit 1. Nothing of the window's
// libraries is loaded for it.
enum class Silent { XServer, Compositor };

struct SilentCase {
  Silent Server;
  bool WithTerminal;
};

class SilentServer : public testing::TestWithParam<SilentCase> {};

TEST_P(SilentServer, IsPassedOverWithinABound) {
  const SilentCase &Case = GetParam();
  const std::string Runtime = TemporaryDirectory();
  SilentSocket Socket;
  ASSERT_TRUE(Case.Server == Silent::XServer ? Socket.ListenAsXServer()
                                             : Socket.ListenAsCompositor(Runtime));
  CubeRun Run = StartCube(CubeStart{.Display = Socket.Display,
                                    .WaylandDisplay = Socket.Path,
                                    .RuntimeDirectory = Runtime,
                                    .WithTerminal = Case.WithTerminal});
  if (Case.WithTerminal) {
    EXPECT_TRUE(TerminalShows(Run, "\x1b[?1049h", Run.Started + 5s))
        << "the terminal's picture did not come";
    EXPECT_EQ(WindowLibrariesMapped(Run.Pid), "");
  } else {
    const std::optional<int> Code = WaitForExit(Run, Run.Started + 5s);
    ASSERT_TRUE(Code) << "still waiting for the silent server";
    EXPECT_EQ(*Code, 1);
    EXPECT_EQ(ErrorText(Run), std::string(KernelMessage) + "\n");
  }
  StopCube(Run);
  rmdir(Runtime.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Servers, SilentServer,
    testing::Values(SilentCase{Silent::XServer, true}, SilentCase{Silent::XServer, false},
                    SilentCase{Silent::Compositor, true}, SilentCase{Silent::Compositor, false}),
    [](const testing::TestParamInfo<SilentCase> &Info) {
      return std::string(Info.param.Server == Silent::XServer ? "XServer" : "Compositor") +
             (Info.param.WithTerminal ? "WithTerminal" : "WithoutTerminal");
    });

// The X server killed a little later each time, until a run loses it while the window opens or
// shows: each run ends within a bound, with "Display lost" on its terminal and 1, or, with the
// server gone before the program looked, with the terminal's picture. Nothing from a library.
TEST(ServerLostWhileOpening, EndsTheRunWithDisplayLostWithinABound) {
  int Lost = 0;
  for (int DelayUs = 0; DelayUs <= 60000 && Lost < 3; DelayUs += 1500) {
    XServer Server = StartXServer();
    ASSERT_FALSE(Server.Name.empty()) << "Xvfb did not start";
    CubeRun Run = StartCube(Server.Name, true);
    std::this_thread::sleep_for(std::chrono::microseconds(DelayUs));
    StopXServer(Server);
    const Clock::time_point Killed = Clock::now();
    if (TerminalShowsFirst(Run, "Display lost\r\n", "\x1b[?1049h", Killed + 5s)) {
      const std::optional<int> Code = WaitForExit(Run, Clock::now() + 5s);
      ASSERT_TRUE(Code) << "still running after 'Display lost', killed after " << DelayUs << " us";
      EXPECT_EQ(*Code, 1);
      EXPECT_EQ(ErrorText(Run), "");
      EXPECT_TRUE(TerminalGivenBack(Run)) << "killed after " << DelayUs << " us";
      ++Lost;
    } else {
      const std::optional<int> Code = WaitForExit(Run, Clock::now());
      ASSERT_FALSE(Code) << "ended without a word, with " << *Code << ", killed after " << DelayUs
                         << " us";
      EXPECT_FALSE(Stopped(Run.Pid));
    }
    StopCube(Run);
  }
  EXPECT_EQ(Lost, 3) << "no run lost the server while it opened the window";
}

// With 0, 1 and 2 closed no connection lands on them: the window shows, and a key ends the run
// with 0 once the pause is over.
TEST(StandardDescriptorsClosed, TheWindowShowsAndAKeyEndsTheRun) {
  XServer Server = StartXServer();
  ASSERT_FALSE(Server.Name.empty()) << "Xvfb did not start";
  Display *X = ConnectTo(Server.Name);
  ASSERT_NE(X, nullptr);
  CubeRun Run = StartCube(CubeStart{.Display = Server.Name, .StandardClosed = true});
  const Window Shown = FindCubeWindow(X, Run.Started + 5s);
  ASSERT_NE(Shown, 0u);
  const Image Want = FrameOne(2, 1280, 960);
  std::string Differs;
  for (const Clock::time_point Until = Clock::now() + 2s;
       !(Differs = Difference(ReadWindow(X, Shown), Want)).empty() && Clock::now() < Until;)
    std::this_thread::sleep_for(20ms);
  EXPECT_EQ(Differs, "");
  PressKeys(X, Shown, {XK_a});
  const std::optional<int> Code = WaitForExit(Run, Run.Started + 15s);
  ASSERT_TRUE(Code) << "still running five seconds after the pause";
  EXPECT_EQ(*Code, 0);
  StopCube(Run);
  XCloseDisplay(X);
  StopXServer(Server);
}

// Everything the ended program left on its terminal.
std::string TerminalLeft(const CubeRun &Run) {
  std::string Shown;
  char Buffer[4096];
  ssize_t Length;
  for (pollfd Watch{Run.TerminalMaster, POLLIN, 0};
       poll(&Watch, 1, 100) > 0 && (Length = read(Run.TerminalMaster, Buffer, sizeof Buffer)) > 0;)
    Shown.append(Buffer, static_cast<size_t>(Length));
  return Shown;
}

// Where the descriptor Fd of process Pid leads, or "" when it is closed.
std::string DescriptorTarget(pid_t Pid, int Fd) {
  char Target[256];
  const std::string Link = "/proc/" + std::to_string(Pid) + "/fd/" + std::to_string(Fd);
  const ssize_t Length = readlink(Link.c_str(), Target, sizeof Target - 1);
  return Length > 0 ? std::string(Target, static_cast<size_t>(Length)) : "";
}

// Whichever of 0, 1 and 2 are closed at the start are held on /dev/null through the run, so
// that nothing the program opens (its terminal, its pipes) lands on them to be read as input or
// written with messages; those left open are left as they were.
TEST(StandardDescriptorsClosed, EachClosedOneIsHeldOnDevNull) {
  const std::vector<int> Sets[] = {{0}, {1}, {2}, {0, 1}, {1, 2}, {0, 2}};
  for (const std::vector<int> &Closed : Sets) {
    std::string Name;
    for (const int Fd : Closed)
      Name += std::to_string(Fd) + " ";
    CubeRun Run = StartCube(CubeStart{.WithTerminal = true, .Closed = Closed});
    ASSERT_TRUE(TerminalShows(Run, "\x1b[?1049h", Run.Started + 5s)) << "no picture, " << Name;
    const std::string Terminal = ptsname(Run.TerminalMaster);
    for (int Fd = 0; Fd <= 2; ++Fd) {
      const bool WasClosed = std::ranges::find(Closed, Fd) != Closed.end();
      const std::string Target = DescriptorTarget(Run.Pid, Fd);
      // Left open, 0 and 1 are the terminal, 2 the test's pipe.
      const bool Right = WasClosed ? Target == "/dev/null"
                         : Fd < 2  ? Target == Terminal
                                   : Target.starts_with("pipe:");
      EXPECT_TRUE(Right) << "descriptor " << Fd << " leads to " << Target << ", with " << Name
                         << "closed";
    }
    StopCube(Run);
  }
}

// Under a limit on its address space the program either shows its picture or, short of memory
// for graphics mode, ends with the kernel's message and 1: never an abort, and the terminal
// given back, its modes and its main screen, however far the start got. The limits go up from
// one where the program cannot load at all to one where the picture shows.
TEST(MemoryShortAtTheStart, IsGraphicsModeNotEntered) {
  int Refused = 0, RefusedOnScreen = 0;
  bool Shown = false;
  for (long Kb = 4096; Kb <= 65536 && !Shown; Kb += 64) {
    CubeRun Run = StartCube(CubeStart{.WithTerminal = true, .AddressSpaceKb = Kb});
    const std::optional<int> Code = WaitForExit(Run, Run.Started + 1s);
    if (!Code) {
      Shown = TerminalShows(Run, "\x1b[?1049h", Clock::now() + 5s);
      EXPECT_TRUE(Shown) << "neither ended nor showed the picture under " << Kb << " KB";
    } else if (*Code != 127) { // 127: the program could not be loaded at all
      EXPECT_EQ(*Code, 1) << "under " << Kb << " KB: " << ErrorText(Run);
      const std::string Left = TerminalLeft(Run);
      Refused += *Code == 1 && Left.find(KernelMessage) != std::string::npos;
      EXPECT_TRUE(TerminalGivenBack(Run)) << "the terminal's modes under " << Kb << " KB";
      const size_t Entered = Left.rfind("\x1b[?1049h");
      if (Entered != std::string::npos) {
        ++RefusedOnScreen;
        EXPECT_NE(Left.find("\x1b[?1049l", Entered), std::string::npos)
            << "the alternate screen left up under " << Kb << " KB";
        EXPECT_NE(Left.find("\x1b[?25h", Entered), std::string::npos)
            << "the cursor left hidden under " << Kb << " KB";
      }
    }
    StopCube(Run);
  }
  EXPECT_TRUE(Shown) << "no limit up to 64 MB let the picture show";
  EXPECT_GT(Refused, 0) << "no limit was low enough to fail graphics mode";
  EXPECT_GT(RefusedOnScreen, 0) << "no limit failed the picture once the terminal was taken";
}

// A poll that always fails: the pause is a sleep to its deadline, not a loop; the run goes on.
TEST(FailingPoll, ThePauseSleepsAndStillEnds) {
  const std::string Directory = TemporaryDirectory();
  const std::string Mark = Directory + "/polled";
  CubeRun Run = StartCube(CubeStart{
      .WithTerminal = true, .Preload = FAILING_POLL, .Environment = {"FAILING_POLL_MARK=" + Mark}});
  ASSERT_TRUE(TerminalShows(Run, "\x1b[?1049h", Run.Started + 5s)) << "no picture";
  const long Before = CpuTicks(Run.Pid);
  const Clock::time_point From = Clock::now();
  std::this_thread::sleep_for(3s);
  const long Used = CpuTicks(Run.Pid) - Before;
  const double Seconds = std::chrono::duration<double>(Clock::now() - From).count();
  EXPECT_EQ(access(Mark.c_str(), F_OK), 0) << "the failing poll was not in effect";
  EXPECT_LT(static_cast<double>(Used) / sysconf(_SC_CLK_TCK), Seconds / 10)
      << "the pause spins while poll fails";
  ASSERT_EQ(write(Run.TerminalMaster, "x", 1), 1);
  const std::optional<int> Code = WaitForExit(Run, Run.Started + 15s);
  ASSERT_TRUE(Code) << "the pause did not end";
  EXPECT_EQ(*Code, 0);
  StopCube(Run);
  unlink(Mark.c_str());
  rmdir(Directory.c_str());
}

// Waits for the program to end as WaitForExit does, reading what it writes on its terminal
// meanwhile, as a terminal does: a terminal that reads nothing holds the program up in a write
// once its buffer is full.
std::optional<int> WaitForExitReading(CubeRun &Run, Clock::time_point Deadline) {
  for (;;) {
    if (const std::optional<int> Code = WaitForExit(Run, Clock::now()))
      return Code;
    if (Clock::now() >= Deadline)
      return std::nullopt;
    pollfd Watch{Run.TerminalMaster, POLLIN, 0};
    char Buffer[4096];
    if (poll(&Watch, 1, 5) > 0 && read(Run.TerminalMaster, Buffer, sizeof Buffer) < 0 &&
        errno != EINTR && errno != EAGAIN)
      std::this_thread::sleep_for(5ms); // hung up: the program is ending
  }
}

// A stop and a continue sent at once, many times: whether the stop was made or the continue
// came first, the run is never left stopped, and a key still ends it. Each stop given back and
// taken again repaints the whole picture, so the terminal is read meanwhile.
TEST(QuickStopsAndContinues, NeverLeaveTheRunStopped) {
  CubeRun Run = StartCube(CubeStart{.WithTerminal = true});
  ASSERT_TRUE(TerminalShows(Run, "\x1b[?1049h", Run.Started + 5s)) << "no picture";
  const Clock::time_point Shown = Clock::now(); // the pause began before
  for (int Pair = 0; Pair < 100; ++Pair) {
    kill(Run.Pid, SIGTSTP);
    kill(Run.Pid, SIGCONT);
  }
  const Clock::time_point Until = Clock::now() + 3s;
  while (Stopped(Run.Pid) && Clock::now() < Until)
    std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(Stopped(Run.Pid)) << "left stopped";
  ASSERT_EQ(write(Run.TerminalMaster, "x", 1), 1);
  const std::optional<int> Code = WaitForExitReading(Run, Shown + 15s);
  ASSERT_TRUE(Code) << "still running five seconds after the pause";
  EXPECT_EQ(*Code, 0);
  EXPECT_TRUE(TerminalGivenBack(Run));
  StopCube(Run);
}

// Without a window manager the window cannot take the whole screen: Alt+Enter leaves the
// picture whole where it was. A repaint after it shows what the window makes of it.
TEST(AltEnterWithoutWindowManager, LeavesTheWholePicture) {
  XServer Server = StartXServer();
  ASSERT_FALSE(Server.Name.empty()) << "Xvfb did not start";
  Display *X = ConnectTo(Server.Name);
  ASSERT_NE(X, nullptr);
  CubeRun Run = StartCube(Server.Name, false);
  const Window Shown = FindCubeWindow(X, Run.Started + 5s);
  ASSERT_NE(Shown, 0u);
  const Image Want = FrameOne(2, 1280, 960);
  PressKeys(X, Shown, {XK_Alt_L, XK_Return});
  UnmapAndMap(X, Shown);
  std::string Differs;
  for (const Clock::time_point Until = Clock::now() + 2s;
       !(Differs = Difference(ReadWindow(X, Shown), Want)).empty() && Clock::now() < Until;)
    std::this_thread::sleep_for(20ms);
  EXPECT_EQ(Differs, "");
  EXPECT_FALSE(WaitForExit(Run, Clock::now())) << "Alt+Enter ended the run";
  StopCube(Run);
  XCloseDisplay(X);
  StopXServer(Server);
}

// Without a session bus none is started for the window, and nothing of the bus is left once
// the run has ended: no process that the bus library would start from this run. What such a
// process inherits from the run's environment tells it from those of other runs on the machine.
TEST(NoSessionBus, NoProcessIsLeftBehind) {
  XServer Server = StartXServer();
  ASSERT_FALSE(Server.Name.empty()) << "Xvfb did not start";
  Display *X = ConnectTo(Server.Name);
  ASSERT_NE(X, nullptr);
  const std::string Mark = "NO_SESSION_BUS_RUN=" + std::to_string(getpid());
  CubeRun Run = StartCube(CubeStart{.Display = Server.Name, .Environment = {Mark}});
  const Window Shown = FindCubeWindow(X, Run.Started + 5s);
  ASSERT_NE(Shown, 0u);
  RequestClose(X, Shown);
  const std::optional<int> Code = WaitForExit(Run, Clock::now() + 5s);
  ASSERT_TRUE(Code);
  EXPECT_EQ(*Code, 0);
  std::string Left;
  for (const auto &Entry : std::filesystem::directory_iterator("/proc")) {
    const std::string Name = Entry.path().filename();
    if (Name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    const pid_t Pid = std::stoi(Name);
    std::string Command = ProcFile(Pid, "comm");
    if (Command.starts_with("dbus-") &&
        ProcFile(Pid, "environ").find(Mark + '\0') != std::string::npos)
      Left += Name + " " + Command;
  }
  EXPECT_EQ(Left, "");
  StopCube(Run);
  XCloseDisplay(X);
  StopXServer(Server);
}

} // namespace
