#include "platform/window/sdl_window.h"

#include "platform/console/posix/controlling_terminal.h"
#include "platform/console/posix/deadline_wait.h"
#include "platform/graph/framebuffer.h"
#include "platform/window/server_connection.h"
#include "platform/window/window_lost.h"
#include "platform/window/window_size.h"
#include "platform/window/x_errors.h"

#include <SDL.h>
#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char *VideoDrivers; // SDL's drivers for the servers that answered, in order
SDL_Window *Window;
SDL_Surface *Picture; // Screen through the palette, at the mode's size
Uint32 Colours[PaletteSize];
bool KeySeen;       // a keystroke arrived in the window; it stays waiting until the window closes
bool ExitHookSet;   // the terminal's modes are also given back when a library calls exit()
bool TerminalTaken; // the starting terminal's modes are switched for the keys typed there
int ServerFd = -1;  // the connection to the display server, watched while waiting

// The window's own surface, made again by SDL after a resize; the picture goes on it scaled
// by the largest whole factor that fits (at least 1), centred, on black.
void Show() {
  SDL_Surface *Target = Picture ? SDL_GetWindowSurface(Window) : nullptr;
  if (!Target)
    return;
  const int Scale = std::max(1, std::min(Target->w / Picture->w, Target->h / Picture->h));
  SDL_Rect Place{0, 0, Picture->w * Scale, Picture->h * Scale};
  Place.x = (Target->w - Place.w) / 2;
  Place.y = (Target->h - Place.h) / 2;
  SDL_FillRect(Target, nullptr, SDL_MapRGB(Target->format, 0, 0, 0));
  SDL_BlitScaled(Picture, nullptr, Target, &Place);
  SDL_UpdateWindowSurface(Window);
}

// Screen through the palette into the picture, then on the window. Exposures and resizes only
// show the picture again.
void Present() {
  if (!Picture)
    return;
  const Uint8 *From = Screen.Pixels.data();
  for (int Y = 0; Y < Picture->h; ++Y) {
    auto *Row =
        reinterpret_cast<Uint32 *>(static_cast<Uint8 *>(Picture->pixels) + Y * Picture->pitch);
    for (int X = 0; X < Picture->w; ++X)
      Row[X] = Colours[*From++];
  }
  Show();
}

// Alt+Enter switches between the window and the whole screen, as DOS emulators do; held down,
// it switches once.
bool SwitchesFullScreen(const SDL_KeyboardEvent &Key) {
  const SDL_Scancode Code = Key.keysym.scancode;
  if ((Code != SDL_SCANCODE_RETURN && Code != SDL_SCANCODE_KP_ENTER) ||
      !(Key.keysym.mod & KMOD_ALT))
    return false;
  if (!Key.repeat && CanFillScreen(Window)) {
    const bool Full = SDL_GetWindowFlags(Window) & SDL_WINDOW_FULLSCREEN;
    SDL_SetWindowFullscreen(Window, Full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    Show();
  }
  return true;
}

// Ctrl with Pause is the Ctrl-Break: it goes the way the terminal's break goes. Alt+Enter, like
// the modifiers on their own, is no keystroke for the program.
void TakeKey(const SDL_KeyboardEvent &Key) {
  const SDL_Scancode Code = Key.keysym.scancode;
  if (SwitchesFullScreen(Key))
    return;
  if (Code == SDL_SCANCODE_PAUSE && (Key.keysym.mod & KMOD_CTRL)) {
    raise(SIGINT);
    return;
  }
  const bool Modifier =
      (Code >= SDL_SCANCODE_LCTRL && Code <= SDL_SCANCODE_RGUI) || Code == SDL_SCANCODE_MODE;
  if (!Modifier)
    KeySeen = true;
}

// Sized to the usable area of the screen it opens on, and centred there. A hidden window first
// tells how many real pixels the display has to a unit of window size, which is more than one
// on a high-density display. It stays hidden: Open shows it.
SDL_Window *MakeWindow() {
  SDL_Window *Made = SDL_CreateWindow(
      "cube", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, Screen.Width, Screen.Height,
      SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  if (!Made)
    return nullptr;
  const int Display = SDL_GetWindowDisplayIndex(Made);
  SDL_Rect Area;
  if (Display >= 0 && SDL_GetDisplayUsableBounds(Display, &Area) == 0) {
    int Units, Pixels, Unused;
    SDL_GetWindowSize(Made, &Units, &Unused);
    SDL_GetWindowSizeInPixels(Made, &Pixels, &Unused);
    const WindowSize Size = OpeningWindowSize(Screen.Width, Screen.Height, Area.w, Area.h,
                                              static_cast<double>(Pixels) / Units);
    SDL_SetWindowSize(Made, Size.Width, Size.Height);
    SDL_SetWindowPosition(Made, Area.x + (Area.w - Size.Width) / 2,
                          Area.y + (Area.h - Size.Height) / 2);
  }
  return Made;
}

// Without a session bus SDL's use of one (for the screen saver and input methods) would have
// the bus library start a bus for the X display, which outlives the program; so the bus is
// looked for only where a session has one.
void KeepToTheSessionBus() {
  if (getenv("DBUS_SESSION_BUS_ADDRESS"))
    return;
  const char *Runtime = getenv("XDG_RUNTIME_DIR");
  char Bus[PATH_MAX];
  struct stat Found;
  if (!Runtime || snprintf(Bus, sizeof Bus, "%s/bus", Runtime) >= static_cast<int>(sizeof Bus) ||
      stat(Bus, &Found) != 0 || !S_ISSOCK(Found.st_mode))
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null", 1);
}

// SDL opens X's input method for the keyboard, which reads the locale's whole table of compose
// sequences (half a megabyte for UTF-8, a character at a time), and any key is a key here. So
// while SDL starts, the input method is given an empty table, unless the user has a table of
// their own (XCOMPOSEFILE, or ~/.XCompose); true when it was, for GiveBackComposeFile.
bool PassOverComposeFile() {
  if (getenv("XCOMPOSEFILE"))
    return false;
  const char *Home = getenv("HOME");
  char Own[PATH_MAX];
  if (Home && snprintf(Own, sizeof Own, "%s/.XCompose", Home) < static_cast<int>(sizeof Own) &&
      access(Own, F_OK) == 0)
    return false;
  return setenv("XCOMPOSEFILE", "/dev/null", 1) == 0;
}

// The environment as it was before, once the input method is open.
void GiveBackComposeFile(bool Passed) {
  if (Passed)
    unsetenv("XCOMPOSEFILE");
}

void Close();

bool Open() {
  // SIGINT stays the console's break. Only the display servers that answered count as a
  // display here, so that a machine without one falls through to the terminal rather than onto
  // its bare video device.
  TakeServerErrors();
  KeepToTheSessionBus();
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEODRIVER, VideoDrivers);
  const bool ComposePassed = PassOverComposeFile();
  const bool Initialised = SDL_Init(SDL_INIT_VIDEO) == 0;
  GiveBackComposeFile(ComposePassed);
  if (!Initialised) {
    SDL_Quit();
    return false;
  }
  TakeServerErrors();
  // Keys typed in the terminal the program was started from count too. Should a library end
  // the process with exit(), the terminal is given back on that way out as well.
  TerminalTaken = EnableRawMode();
  if (TerminalTaken && !ExitHookSet)
    ExitHookSet = atexit(DisableRawMode) == 0;
  // On X11 the picture goes to the server as a shared-memory image of its own pixels; SDL would
  // otherwise load a 3D driver for it and make the window afresh once it is already shown.
  if (SDL_strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0)
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // A server lost from here on ends the run the program's way, with word of it, rather than
  // moving the picture to another display unasked.
  Window = MakeWindow();
  if (Window)
    ServerFd = ServerConnection(Window);
  Picture =
      SDL_CreateRGBSurfaceWithFormat(0, Screen.Width, Screen.Height, 32, SDL_PIXELFORMAT_XRGB8888);
  const bool Shown = Window && ServerFd >= 0;
  if (Shown)
    SDL_ShowWindow(Window);
  if (!Shown || !Picture || !SDL_GetWindowSurface(Window)) {
    Close();
    return false;
  }
  for (int I = 0; I < PaletteSize; ++I)
    Colours[I] = SDL_MapRGB(Picture->format, Palette[I].R, Palette[I].G, Palette[I].B);
  Present();
  return true;
}

// Acts on one event; the end of the program when the event ends it.
DisplayEvent Take(const SDL_Event &Event) {
  switch (Event.type) {
  case SDL_WINDOWEVENT:
    if (Event.window.event == SDL_WINDOWEVENT_CLOSE)
      return DisplayEvent::CloseRequested;
    if (Event.window.event == SDL_WINDOWEVENT_EXPOSED ||
        Event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
      Show();
    break;
  case SDL_KEYDOWN:
    TakeKey(Event.key);
    break;
  case SDL_QUIT: // without the window's close request first: the display server went away
    WindowServerLost();
  }
  return DisplayEvent::None;
}

// SDL_PollEvent reads what the server has sent once a round, and a presentation on the way
// reads the server's replies, with any events sent before them, into the library's queue,
// where watching the connection cannot see them. So the connection is idle only once one more
// read finds nothing; then it is watched until it becomes readable.
DisplayEvent Wait(int TimeoutMs) {
  const timespec Deadline = DeadlineAfter(TimeoutMs);
  for (;;) {
    SDL_Event Event;
    while (SDL_PollEvent(&Event))
      if (const DisplayEvent Ends = Take(Event); Ends != DisplayEvent::None)
        return Ends;
    SDL_PumpEvents();
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT))
      continue;
    pollfd Watch{ServerFd, POLLIN, 0};
    if (PollUntil(Deadline, &Watch, 1) <= 0)
      return DisplayEvent::None;
    if (Watch.revents & (POLLHUP | POLLERR | POLLNVAL))
      WindowServerLost();
  }
}

bool KeyWaiting() {
  return KeySeen || TerminalPendingInput() > 0;
}

void Close() {
  SDL_FreeSurface(Picture);
  Picture = nullptr;
  if (Window)
    SDL_DestroyWindow(Window);
  Window = nullptr;
  SDL_Quit();
  DisableRawMode();
  KeySeen = TerminalTaken = false;
  ServerFd = -1;
}

void Restore() {
  DisableRawMode();
}

// The window went on showing the picture; only the terminal's modes were given back.
void Resume() {
  if (TerminalTaken)
    EnableRawMode();
  Show();
}

} // namespace

const DisplayAdapter SdlWindow = {
    .Name = "window",
    .Width = 640,
    .Height = 480,
    .Open = Open,
    .Present = Present,
    .Wait = Wait,
    .KeyWaiting = KeyWaiting,
    .Close = Close,
    .Restore = Restore,
    .Resume = Resume,
};

const DisplayAdapter *CubeWindowDisplay(const char *Drivers) {
  VideoDrivers = Drivers;
  return &SdlWindow;
}
