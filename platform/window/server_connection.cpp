/*
 * Both functions ask SDL for the window's native handles and decide by the subsystem, X11 or
 * Wayland.
 */
#include "platform/window/server_connection.h"

#include "platform/window/x_window_manager.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <wayland-client.h>

int ServerConnection(SDL_Window *Window) {
  SDL_SysWMinfo Info;
  // SDL checks this version before filling Info, so it must be set first.
  SDL_VERSION(&Info.version);
  if (!SDL_GetWindowWMInfo(Window, &Info))
    return -1;
  if (Info.subsystem == SDL_SYSWM_X11)
    return ConnectionNumber(Info.info.x11.display);
  if (Info.subsystem == SDL_SYSWM_WAYLAND)
    return wl_display_get_fd(Info.info.wl.display);
  return -1;
}

bool CanFillScreen(SDL_Window *Window) {
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  // Only X11 can refuse; when SDL gives no answer, the window counts as able.
  return !SDL_GetWindowWMInfo(Window, &Info) || Info.subsystem != SDL_SYSWM_X11 ||
         WindowManagerRunning(Info.info.x11.display);
}
