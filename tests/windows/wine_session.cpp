/*
 * Sets up a Wine session in steps that build on each other, and finds a program's picture on its
 * screen. StartSession brings up the X server, the connection to it and a prefix; StartCubeExe
 * then forks the program with its standard error on a pipe, and WaitForExit and ErrorText read the
 * outcome. All of them keep their state in WineSession, which StopSession takes down again, even
 * when the start got only part of the way. The picture functions work on images alone: they line
 * up the bounding boxes of one colour in the screen and in the expected frame.
 */
#include "tests/windows/wine_session.h"

#include "tests/support/child_process.h"
#include "tests/window/x_window.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Makes one shell word of Text. A quote inside ends the quoted part, adds an escaped quote and
// opens the next: it's becomes 'it'\''s'.
std::string Quoted(const std::string &Text) {
  std::string Quoted = "'";
  for (const char C : Text)
    Quoted += C == '\'' ? std::string("'\\''") : std::string(1, C);
  return Quoted + "'";
}

// Wine's settings for every command of the session: quiet, and never offering to install the
// .NET or web engines the prefix does without.
void SetWineEnvironment(const WineSession &Session, const std::string &Display) {
  // This runs in the forked child, so the test's own environment stays as it was.
  setenv("WINEPREFIX", Session.Prefix.c_str(), 1);
  setenv("WINEDEBUG", "-all", 1);
  setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  // Keeps the Wayland display of the desktop the test is run from out of the session.
  unsetenv("WAYLAND_DISPLAY");
  if (Display.empty())
    unsetenv("DISPLAY");
  else
    setenv("DISPLAY", Display.c_str(), 1);
}

// The colour the cube is drawn in: the one that is not black in Frame.
uint32_t CubeColour(const Image &Frame) {
  // In a picture of several colours this is the first one met row by row; the others play no part
  // in placing it.
  for (const uint32_t Pixel : Frame.Pixels)
    if (Pixel != 0)
      return Pixel;
  return 0;
}

// All four edges are inclusive: a single pixel has Left equal to Right and Top equal to Bottom.
struct Box {
  int Left, Top, Right, Bottom;
};

// The box spans every pixel of exactly this colour, so one elsewhere in the picture widens it.
// Nothing when the colour does not occur.
std::optional<Box> ColourBox(const Image &Picture, uint32_t Colour) {
  std::optional<Box> Found;
  for (int Y = 0; Y < Picture.Height; ++Y)
    for (int X = 0; X < Picture.Width; ++X) {
      if (Picture.Pixels[static_cast<size_t>(Y) * Picture.Width + X] != Colour)
        continue;
      if (!Found)
        Found = Box{X, Y, X, Y};
      Found->Left = std::min(Found->Left, X), Found->Right = std::max(Found->Right, X);
      Found->Top = std::min(Found->Top, Y), Found->Bottom = std::max(Found->Bottom, Y);
    }
  return Found;
}

// Where Frame's top left corner is on Screen, as their light green says.
std::optional<std::pair<int, int>> Placement(const Image &Screen, const Image &Frame) {
  const uint32_t Colour = CubeColour(Frame);
  const std::optional<Box> Shown = ColourBox(Screen, Colour), Wanted = ColourBox(Frame, Colour);
  if (!Shown || !Wanted)
    return {};
  // Only the top left corners count: a box starting at x = 292 on the screen and at 100 in the
  // frame puts the frame at 192. A picture of another size is still placed, and the difference is
  // left to the comparison.
  const int Left = Shown->Left - Wanted->Left, Top = Shown->Top - Wanted->Top;
  // The whole frame has to lie on the screen, which keeps PlacedLike's reads within the pixels:
  // 640 wide on a screen of 1024, Left is at most 384.
  if (Left < 0 || Top < 0 || Left + Frame.Width > Screen.Width ||
      Top + Frame.Height > Screen.Height)
    return {};
  return std::pair{Left, Top};
}

uint32_t At(const Image &Picture, int X, int Y) {
  return Picture.Pixels[static_cast<size_t>(Y) * Picture.Width + X];
}

} // namespace

// After false, what did start is still held in Session, so StopSession is due in either case.
bool StartSession(WineSession &Session, int Width, int Height) {
  Session.Server = StartXServer(std::to_string(Width) + "x" + std::to_string(Height));
  if (Session.Server.Name.empty())
    return false;
  Session.X = ConnectTo(Session.Server.Name);
  // Beside the shared prefix, whose files the test's own are hard links to: /tmp may be
  // another file system (a tmpfs on Debian 13 and in containers).
  std::string Made = std::string(SHARED_PREFIX) + "-session-XXXXXX";
  // mkdtemp creates the directory and writes its name over the X's in Made.
  if (!Session.X || !mkdtemp(Made.data()))
    return false;
  // Directory and Prefix are set only once the directory exists; StopSession takes a filled Prefix
  // as the sign that there is something to remove.
  Session.Directory = Made;
  Session.Prefix = Session.Directory + "/prefix";
  const std::string Command = "bash " + Quoted(OWN_PREFIX_SCRIPT) + " " + Quoted(SHARED_PREFIX) +
                              " " + Quoted(Session.Prefix) + " " + std::to_string(Width) + "x" +
                              std::to_string(Height) + " " + Quoted(Session.Server.Name) +
                              " </dev/null >/dev/null 2>&1";
  return std::system(Command.c_str()) == 0;
}

void StartCubeExe(WineSession &Session, bool NoDesktop, const char *Program) {
  int Error[2];
  // Close-on-exec keeps both pipe ends out of the program; the copy dup2 makes as its standard
  // error does not inherit the flag and stays open.
  if (pipe2(Error, O_CLOEXEC) != 0)
    return;
  Session.Started = Clock::now();
  Session.Pid = fork();
  if (Session.Pid == 0) {
    // In a session of its own the program has no controlling terminal, so a Ctrl+C typed at the
    // test's terminal does not reach it.
    setsid();
    SetWineEnvironment(Session, NoDesktop ? "" : Session.Server.Name);
    const int Nowhere = open("/dev/null", O_RDWR);
    dup2(Nowhere, STDIN_FILENO);
    dup2(Nowhere, STDOUT_FILENO);
    dup2(Error[1], STDERR_FILENO);
    execlp("wine", "wine", Program, nullptr);
    // Reached only when wine could not be run; _exit leaves out the exit handlers and buffered
    // output copied from the test process.
    _exit(127);
  }
  // While the test held this end open, reading the pipe would never come to an end of file.
  close(Error[1]);
  Session.ErrorOutput = Error[0];
}

std::optional<int> WaitForExit(WineSession &Session, Clock::time_point Deadline) {
  return ExitCodeBy(Session.Pid, Deadline);
}

std::string ErrorText(WineSession &Session) {
  return PipeText(Session.ErrorOutput);
}

void StopSession(WineSession &Session) {
  if (Session.Pid > 0) {
    kill(Session.Pid, SIGKILL);
    waitpid(Session.Pid, nullptr, 0);
    Session.Pid = -1;
  }
  if (!Session.Prefix.empty()) {
    // The wineserver is stopped before its prefix is removed. The semicolon lets the removal go
    // ahead even when there was no wineserver to stop.
    const std::string Command = "WINEPREFIX=" + Quoted(Session.Prefix) +
                                " wineserver -k </dev/null >/dev/null 2>&1; rm -rf " +
                                Quoted(Session.Directory);
    std::system(Command.c_str());
  }
  if (Session.ErrorOutput >= 0)
    close(Session.ErrorOutput);
  Session.ErrorOutput = -1;
  // Closed before the server is killed, since Xlib ends the process when it uses a connection that
  // has broken.
  if (Session.X)
    XCloseDisplay(Session.X);
  Session.X = nullptr;
  StopXServer(Session.Server);
}

Image ReadScreen(WineSession &Session) {
  // The root window is as large as the screen, and its image includes the windows visible on it.
  return ReadWindow(Session.X, DefaultRootWindow(Session.X));
}

Image PlacedLike(const Image &Screen, const Image &Frame) {
  const auto Corner = Placement(Screen, Frame);
  if (!Corner)
    return {};
  // Copies the screen as it is, equal to Frame or not; the caller compares the two.
  Image Part{Frame.Width, Frame.Height, {}};
  for (int Y = 0; Y < Frame.Height; ++Y)
    for (int X = 0; X < Frame.Width; ++X)
      Part.Pixels.push_back(At(Screen, Corner->first + X, Corner->second + Y));
  return Part;
}

bool FramedExactly(const Image &Screen, const Image &Frame) {
  const auto Corner = Placement(Screen, Frame);
  if (!Corner)
    return false;
  // The ring lies just outside the picture: for 640 x 480 at (192, 144) it runs from 191 to 832
  // across and from 143 to 624 down.
  const int Left = Corner->first - 1, Top = Corner->second - 1;
  const int Right = Corner->first + Frame.Width, Bottom = Corner->second + Frame.Height;
  // A picture touching the edge of the screen has no complete ring and counts as not framed, as
  // one filling the screen does.
  if (Left < 0 || Top < 0 || Right >= Screen.Width || Bottom >= Screen.Height)
    return false;
  for (int X = Left; X <= Right; ++X)
    if (At(Screen, X, Top) == 0 || At(Screen, X, Bottom) == 0)
      return false;
  for (int Y = Top; Y <= Bottom; ++Y)
    if (At(Screen, Left, Y) == 0 || At(Screen, Right, Y) == 0)
      return false;
  return true;
}
