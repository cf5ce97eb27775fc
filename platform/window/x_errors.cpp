#include "platform/window/x_errors.h"

#include "platform/window/window_lost.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace {

// SDL ends its wait for events by sending an event to the window over a second connection; when
// the window closes at that moment, the event finds it gone. Nothing is lost by that.
int OnError(Display *, XErrorEvent *Error) {
  if (Error->error_code == BadWindow && Error->request_code == X_SendEvent)
    return 0;
  WindowServerLost();
}

int OnConnectionError(Display *) {
  WindowServerLost();
}

} // namespace

void TakeServerErrors() {
  XSetErrorHandler(OnError);
  XSetIOErrorHandler(OnConnectionError);
}
