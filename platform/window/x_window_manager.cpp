#include "platform/window/x_window_manager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

bool Failed;

int NoteError(Display *, XErrorEvent *) {
  Failed = true;
  return 0;
}

// The window that On's property Check names, or 0.
Window NamedWindow(Display *Server, Window On, Atom Check) {
  Atom Type;
  int Format;
  unsigned long Count, After;
  unsigned char *Value = nullptr;
  Window Named = 0;
  if (XGetWindowProperty(Server, On, Check, 0, 1, False, XA_WINDOW, &Type, &Format, &Count, &After,
                         &Value) == Success &&
      Type == XA_WINDOW && Format == 32 && Count == 1)
    Named = *reinterpret_cast<Window *>(Value);
  if (Value)
    XFree(Value);
  return Named;
}

} // namespace

bool WindowManagerRunning(Display *Server) {
  const Atom Check = XInternAtom(Server, "_NET_SUPPORTING_WM_CHECK", True);
  if (Check == 0)
    return false;
  const Window Named = NamedWindow(Server, DefaultRootWindow(Server), Check);
  if (Named == 0)
    return false;
  // A window manager that has gone leaves its window's name behind, and the window is gone: the
  // error that finds it so is the answer, not a lost server.
  XSync(Server, False);
  Failed = false;
  const auto Before = XSetErrorHandler(NoteError);
  const bool Running = NamedWindow(Server, Named, Check) == Named;
  XSync(Server, False);
  XSetErrorHandler(Before);
  return Running && !Failed;
}
