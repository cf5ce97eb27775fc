#include "platform/kms/kms_display.h"

#include "platform/console/posix/controlling_terminal.h"
#include "platform/console/posix/deadline_wait.h"
#include "platform/graph/framebuffer.h"
#include "platform/kms/drm_output.h"
#include "platform/kms/virtual_terminal.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// The console's switch signal: ignored by default, so taking it takes no way of ending the
// program, and no socket of the program's own raises it.
constexpr int SwitchSignal = SIGURG;

int SwitchPipe[2] = {-1, -1}; // written by the switch signal's handler, read by Wait
struct sigaction SavedSwitchHandler;
volatile sig_atomic_t SwitchAsked; // a switch signal came that Wait has not acted on yet
volatile sig_atomic_t Taken;       // the terminal is the program's: its switches, raw input
volatile sig_atomic_t Shown;       // the picture is on the display

void OnSwitch(int) {
  const int SavedErrno = errno;
  SwitchAsked = 1;
  const char Byte = 0;
  [[maybe_unused]] const ssize_t Ignored = write(SwitchPipe[1], &Byte, 1);
  errno = SavedErrno;
}

void Show() {
  if (ShowDrmOutput()) {
    Shown = 1;
    PaintDrmOutput(Screen);
  }
}

void Hide() {
  if (Shown) {
    Shown = 0;
    HideDrmOutput();
  }
}

// The terminal in raw mode with its switches under the program's control, and the picture on
// the display when the terminal is the console shown.
bool Take() {
  if (!EnableRawMode())
    return false;
  if (!TakeVirtualTerminal(SwitchSignal)) {
    DisableRawMode();
    return false;
  }
  Taken = 1;
  if (VirtualTerminalActive())
    Show();
  return true;
}

void Restore() {
  if (Shown) {
    Hide();
    RedrawVirtualTerminal();
  }
  if (Taken) {
    Taken = 0;
    // A switch away that waits for the program goes ahead.
    if (SwitchAsked)
      AllowSwitchAway();
    GiveBackVirtualTerminal();
  }
  DisableRawMode();
}

void Close() {
  Restore();
  sigaction(SwitchSignal, &SavedSwitchHandler, nullptr);
  close(SwitchPipe[0]);
  close(SwitchPipe[1]);
  SwitchPipe[0] = SwitchPipe[1] = -1;
  SwitchAsked = 0;
  ForgetVirtualTerminal();
  CloseDrmOutput();
}

void Present() {
  if (Taken && !Shown && !SwitchAsked && VirtualTerminalActive())
    Show(); // the program that held the display meanwhile has let it go
  else if (Shown)
    PaintDrmOutput(Screen);
}

bool Open() {
  if (!OnVirtualTerminal() || !OpenDrmOutput(VirtualTerminalNumber(), Screen.Width, Screen.Height))
    return false;
  if (pipe2(SwitchPipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    CloseDrmOutput();
    return false;
  }
  struct sigaction Action {};
  Action.sa_handler = OnSwitch;
  Action.sa_flags = SA_RESTART;
  sigemptyset(&Action.sa_mask);
  sigaction(SwitchSignal, &Action, &SavedSwitchHandler);
  // Started on a console not shown now, the display is taken when the user switches to it.
  if (!Take() || (VirtualTerminalActive() && !Shown)) {
    Close();
    return false;
  }
  if (!Shown)
    HideDrmOutput();
  return true;
}

// A switch signal asks the program to let the display go when its picture is shown, and tells
// it that the console is back when not. One that asks for no switch (sent by hand) leaves the
// picture as it was.
void ActOnSwitch() {
  char Bytes[64];
  while (read(SwitchPipe[0], Bytes, sizeof Bytes) > 0) {
  }
  SwitchAsked = 0;
  if (!Taken || !VirtualTerminalActive())
    return;
  if (Shown) {
    Hide();
    if (!AllowSwitchAway())
      Show();
    return;
  }
  AcknowledgeSwitchBack();
  Show();
}

DisplayEvent Wait(int TimeoutMs) {
  const timespec Deadline = DeadlineAfter(TimeoutMs);
  for (;;) {
    // The terminal itself is watched only for a hang-up: its input stays queued for the shell.
    pollfd Watch[] = {{SwitchPipe[0], POLLIN, 0}, {TerminalFd(), 0, 0}};
    if (PollUntil(Deadline, Watch, 2) <= 0)
      return DisplayEvent::None;
    if (Watch[1].revents & (POLLHUP | POLLERR | POLLNVAL))
      return DisplayEvent::Lost;
    ActOnSwitch();
  }
}

bool KeyWaiting() {
  return TerminalPendingInput() > 0;
}

// Takes the terminal and the display again after a stop; a console switched away meanwhile
// gets the picture when the user switches back.
void Resume() {
  Take();
}

} // namespace

const DisplayAdapter KmsDisplay = {
    .Name = "console",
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
