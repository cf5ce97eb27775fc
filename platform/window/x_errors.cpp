#include "platform/window/x_errors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace {

int (*XlibHandler)(Display *, XErrorEvent *);

// SDL ends its wait for events by sending an event to the window over a second connection; when
// the window closes at that moment, the event finds it gone. Nothing is lost by that.
int OnError(Display *Server, XErrorEvent *Error) {
  if (Error->error_code == BadWindow && Error->request_code == X_SendEvent)
    return 0;
  return XlibHandler ? XlibHandler(Server, Error) : 0;
}

} // namespace

void ToleratePassedWakeUps() {
  if (!XlibHandler)
    XlibHandler = XSetErrorHandler(OnError);
}
