/*
 * Finds a window by walking the server's window tree, turns what a window shows into 0xRRGGBB
 * pixels, and sends it faked keys, messages and changes of size or mapping. ConnectTo comes first:
 * it installs the error handler the other functions lean on and opens the connection they take.
 * With that handler in place a request for a vanished window fails by its return value. The
 * functions that act on a window end in XSync, so the server has processed their requests on
 * return, though the program behind the window may still have to react.
 */
#include "tests/window/x_window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <bit>
#include <thread>

namespace {

// Xlib's default handler prints the error and ends the process, which a window closing between two
// requests would otherwise bring about here.
int IgnoreError(Display *, XErrorEvent *) {
  return 0;
}

bool IsCubeWindow(Display *X, Window Candidate) {
  char *Name = nullptr;
  XWindowAttributes Attributes;
  // Name stays null for a window without a title, and the && keeps std::string from being built on
  // it.
  const bool Titled = XFetchName(X, Candidate, &Name) && std::string(Name) == "cube";
  XFree(Name);
  return Titled && XGetWindowAttributes(X, Candidate, &Attributes) &&
         Attributes.map_state == IsViewable;
}

// One 8-bit channel of a pixel under Mask.
unsigned Channel(unsigned long Pixel, unsigned long Mask) {
  // With Mask 0xFF00, Pixel 0x123456 gives 0x3400, shifted down by 8 bits to 0x34.
  return static_cast<unsigned>((Pixel & Mask) >> std::countr_zero(Mask)) & 0xFF;
}

// The window titled cube at or below Top: a top-level window, or one a window manager has put
// into a frame of its own.
Window FindCubeWindowBelow(Display *X, Window Top) {
  if (IsCubeWindow(X, Top))
    return Top;
  Window Root, Parent, *Children = nullptr;
  unsigned Count = 0;
  Window Found = 0;
  // Depth first, stopping at the first match. A window that goes during the walk makes its query
  // fail and counts as having no children.
  if (XQueryTree(X, Top, &Root, &Parent, &Children, &Count))
    for (unsigned I = 0; I < Count && !Found; ++I)
      Found = FindCubeWindowBelow(X, Children[I]);
  XFree(Children);
  return Found;
}

} // namespace

Display *ConnectTo(const std::string &Name) {
  // The handler holds for the whole process, not just for this connection.
  XSetErrorHandler(IgnoreError);
  return XOpenDisplay(Name.c_str());
}

Window FindCubeWindow(Display *X, Clock::time_point Deadline) {
  for (;;) {
    // The search comes before the look at the clock, so even a Deadline already past gets one try.
    const Window Found = FindCubeWindowBelow(X, DefaultRootWindow(X));
    if (Found || Clock::now() >= Deadline)
      return Found;
    std::this_thread::sleep_for(10ms);
  }
}

Image ReadWindow(Display *X, Window Shown) {
  XWindowAttributes Attributes;
  if (!XGetWindowAttributes(X, Shown, &Attributes))
    return {};
  // The server refuses this for a window that is not viewable or reaches beyond the screen; the
  // result is then null and the caller gets an empty image.
  XImage *Got = XGetImage(X, Shown, 0, 0, static_cast<unsigned>(Attributes.width),
                          static_cast<unsigned>(Attributes.height), AllPlanes, ZPixmap);
  if (!Got)
    return {};
  const Visual *V = Attributes.visual;
  // A DirectColor window's pixels index its colormap channel by channel; TrueColor ones are the
  // colour itself.
  unsigned Ramp[3][256];
  // Each value maps to itself, so the pixel loop below serves TrueColor without a case of its own.
  for (unsigned I = 0; I < 256; ++I)
    Ramp[0][I] = Ramp[1][I] = Ramp[2][I] = I;
  if (V->c_class == DirectColor) {
    XColor Entries[256];
    for (unsigned I = 0; I < 256; ++I) {
      Entries[I].pixel = (I << std::countr_zero(V->red_mask)) |
                         (I << std::countr_zero(V->green_mask)) |
                         (I << std::countr_zero(V->blue_mask));
      Entries[I].flags = DoRed | DoGreen | DoBlue;
    }
    XQueryColors(X, Attributes.colormap, Entries, 256);
    for (unsigned I = 0; I < 256; ++I) {
      // X gives colour components in 16 bits; the high byte is the 8-bit value, 0xAAAA becoming
      // 0xAA.
      Ramp[0][I] = Entries[I].red >> 8;
      Ramp[1][I] = Entries[I].green >> 8;
      Ramp[2][I] = Entries[I].blue >> 8;
    }
  }
  Image Read{Attributes.width, Attributes.height, {}};
  Read.Pixels.reserve(static_cast<size_t>(Read.Width) * Read.Height);
  for (int Row = 0; Row < Read.Height; ++Row)
    for (int Column = 0; Column < Read.Width; ++Column) {
      const unsigned long Pixel = XGetPixel(Got, Column, Row);
      Read.Pixels.push_back(Ramp[0][Channel(Pixel, V->red_mask)] << 16 |
                            Ramp[1][Channel(Pixel, V->green_mask)] << 8 |
                            Ramp[2][Channel(Pixel, V->blue_mask)]);
    }
  XDestroyImage(Got);
  return Read;
}

void PressKeys(Display *X, Window Shown, std::initializer_list<KeySym> Keys) {
  HoldKeys(X, Shown, Keys);
  LetKeysGo(X, Keys);
}

void HoldKeys(Display *X, Window Shown, std::initializer_list<KeySym> Keys) {
  XAutoRepeatOn(X);
  // Faked keys go where a real keyboard's would, to the window with the focus, so the focus has to
  // be set before the first key.
  XSetInputFocus(X, Shown, RevertToPointerRoot, CurrentTime);
  // A keysym only selects a key here; a shifted character needs its Shift listed before it.
  for (const KeySym Key : Keys)
    XTestFakeKeyEvent(X, XKeysymToKeycode(X, Key), True, CurrentTime);
  XSync(X, False);
}

void LetKeysGo(Display *X, std::initializer_list<KeySym> Keys) {
  // Modifiers listed first are released last: for Alt and Return, Return goes up while Alt is
  // still down.
  for (auto Key = std::rbegin(Keys); Key != std::rend(Keys); ++Key)
    XTestFakeKeyEvent(X, XKeysymToKeycode(X, *Key), False, CurrentTime);
  XSync(X, False);
}

void RequestClose(Display *X, Window Shown) {
  XEvent Event{};
  Event.xclient.type = ClientMessage;
  Event.xclient.window = Shown;
  Event.xclient.message_type = XInternAtom(X, "WM_PROTOCOLS", False);
  Event.xclient.format = 32;
  Event.xclient.data.l[0] = static_cast<long>(XInternAtom(X, "WM_DELETE_WINDOW", False));
  Event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window,
  // whatever events it selected.
  XSendEvent(X, Shown, False, NoEventMask, &Event);
  XSync(X, False);
}

void UnmapAndMap(Display *X, Window Shown) {
  XUnmapWindow(X, Shown);
  XSync(X, False);
  XMapWindow(X, Shown);
  XSync(X, False);
}

void Resize(Display *X, Window Shown, int Width, int Height) {
  // Moving to the corner as well leaves room for sizes up to the whole screen, which ReadWindow
  // needs fully on it.
  XMoveResizeWindow(X, Shown, 0, 0, static_cast<unsigned>(Width), static_cast<unsigned>(Height));
  XSync(X, False);
}

void SetWorkArea(Display *X, long Width, long Height) {
  // Xlib takes data of format 32 as an array of long, even where long has 64 bits. The order is x,
  // y, width, height.
  const long Area[4] = {0, 0, Width, Height};
  XChangeProperty(X, DefaultRootWindow(X), XInternAtom(X, "_NET_WORKAREA", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char *>(Area), 4);
  XSync(X, False);
}
