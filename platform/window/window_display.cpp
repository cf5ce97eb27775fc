#include "platform/window/window_display.h"

#include "platform/console/controlling_terminal.h"
#include "platform/console/deadline_wait.h"
#include "platform/graph/framebuffer.h"
#include "platform/graph/graph.h"
#include "platform/window/server_connection.h"
#include "platform/window/wayland_seat.h"
#include "platform/window/window_size.h"
#include "platform/window/x_errors.h"

#include <SDL.h>
#include <algorithm>
#include <csignal>
#include <cstdlib>

namespace {

SDL_Window *Window;
SDL_Surface *Picture; // Screen through the palette, at the mode's size
Uint32 Colours[PaletteSize];
bool KeySeen;       // a keystroke arrived in the window; it stays waiting until the window closes
bool ExitHookSet;   // the terminal's modes are also given back when a library calls exit()
bool TerminalTaken; // the starting terminal's modes are switched for the keys typed there
int ServerFd = -1;  // the connection to the display server, watched while waiting
bool WaylandLost;   // the compositor's connection hung up

bool Lost() {
  return ServerLost() || WaylandLost;
}

// The window's own surface, made again by SDL after a resize; the picture goes on it scaled
// by the largest whole factor that fits (at least 1), centred, on black.
void Show() {
  SDL_Surface *Target = Lost() || !Picture ? nullptr : SDL_GetWindowSurface(Window);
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
  if (Lost() || !Picture)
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
  if (!Key.repeat) {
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

void Close();

bool Open() {
  ToleratePassedWakeUps();
  // SIGINT stays the console's break. Only display servers count as a display here, so that a
  // machine without one falls through to the terminal rather than onto its bare video device;
  // Wayland only when the environment names a compositor, since looking for a default one
  // prints an error where there is none, and only one with a seat. A socket handed over by the
  // compositor can be connected once only, so it goes to SDL unchecked.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  const bool Wayland =
      getenv("WAYLAND_SOCKET") || (getenv("WAYLAND_DISPLAY") && WaylandSeatOffered());
  SDL_SetHint(SDL_HINT_VIDEODRIVER, Wayland ? "x11,wayland" : "x11");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    SDL_Quit();
    return false;
  }
  // Keys typed in the terminal the program was started from count too. Should a library end
  // the process with exit(), the terminal is given back on that way out as well.
  TerminalTaken = EnableRawMode();
  if (TerminalTaken && !ExitHookSet)
    ExitHookSet = atexit(DisableRawMode) == 0;
  // On X11 the picture goes to the server as a shared-memory image of its own pixels; SDL would
  // otherwise load a 3D driver for it and make the window afresh once it is already shown.
  if (SDL_strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0)
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // The window shows only once its connection is watched: a server lost from then on ends the
  // run the program's way.
  Window = MakeWindow();
  if (Window)
    ServerFd = ServerConnection(Window);
  Picture =
      SDL_CreateRGBSurfaceWithFormat(0, Screen.Width, Screen.Height, 32, SDL_PIXELFORMAT_XRGB8888);
  const bool Shown = Window && ServerFd >= 0;
  if (Shown)
    SDL_ShowWindow(Window);
  const bool Ready = Shown && Picture && SDL_GetWindowSurface(Window);
  // Once the window has shown, a server lost ends the run as it does later, with word of it,
  // rather than moving the picture to another display unasked.
  if (Shown && Lost())
    return true;
  if (!Ready) {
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
    return DisplayEvent::Lost;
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
    while (!Lost() && SDL_PollEvent(&Event))
      if (const DisplayEvent Ends = Take(Event); Ends != DisplayEvent::None)
        return Ends;
    if (!Lost())
      SDL_PumpEvents();
    if (Lost())
      return DisplayEvent::Lost;
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT))
      continue;
    pollfd Watch{ServerFd, POLLIN, 0};
    if (PollUntil(Deadline, &Watch, 1) <= 0)
      return DisplayEvent::None;
    WaylandLost = Watch.revents & (POLLHUP | POLLERR | POLLNVAL) && !ServerLost() &&
                  SDL_strcmp(SDL_GetCurrentVideoDriver(), "wayland") == 0;
  }
}

bool KeyWaiting() {
  return KeySeen || TerminalPendingInput() > 0;
}

// With the server gone there is nothing to take down on its side: the connection is dead.
void Close() {
  SDL_FreeSurface(Picture);
  Picture = nullptr;
  if (Window && !Lost())
    SDL_DestroyWindow(Window);
  Window = nullptr;
  if (!Lost())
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

const DisplayAdapter WindowDisplay = {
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
