/* The window's reference: the least an SDL2 program does to show a picture. A window titled as
 * the program's, at the size the program opens on a 1600 x 1200 screen, its surface drawn by
 * the processor as the program's is, filled and shown, then open until it is closed. */
#include <SDL.h>

int main(void) {
  SDL_Window *Window;
  SDL_Surface *Surface;
  SDL_Event Event;
  if (SDL_Init(SDL_INIT_VIDEO) != 0)
    return 1;
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  Window = SDL_CreateWindow("cube", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1280, 960, 0);
  Surface = Window ? SDL_GetWindowSurface(Window) : NULL;
  if (!Surface)
    return 1;
  SDL_FillRect(Surface, NULL, SDL_MapRGB(Surface->format, 0, 0, 0));
  SDL_UpdateWindowSurface(Window);
  while (SDL_WaitEvent(&Event) && Event.type != SDL_QUIT)
    continue;
  SDL_Quit();
  return 0;
}
