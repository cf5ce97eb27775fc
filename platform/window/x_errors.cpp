#include "platform/window/x_errors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace {

int (*XlibHandler)(Display *, XErrorEvent *);
bool Lost;

// SDL ends its wait for events by sending an event to the window over a second connection; when
// the window closes at that moment, the event finds it gone. Nothing is lost by that.
int OnError(Display *Server, XErrorEvent *Error) {
  if (Error->error_code == BadWindow && Error->request_code == X_SendEvent)
    return 0;
  return XlibHandler ? XlibHandler(Server, Error) : 0;
}

// Xlib calls this and then the exit handler; with both returning, the connection is left
// marked broken and every later call on it returns at once.
int OnConnectionError(Display *) {
  return 0;
}

void OnConnectionLost(Display *, void *) {
  Lost = true;
}

} // namespace

void ToleratePassedWakeUps() {
  if (!XlibHandler)
    XlibHandler = XSetErrorHandler(OnError);
}

void NoticeLostServer(Display *Server) {
  XSetIOErrorHandler(OnConnectionError);
  XSetIOErrorExitHandler(Server, OnConnectionLost, nullptr);
}

bool ServerLost() {
  return Lost;
}
