#include "platform/console/console.h"

#include "platform/console/clock.h"
#include "platform/console/controlling_terminal.h"
#include "platform/console/job_control.h"
#include "platform/console/runtime.h"
#include "platform/graph/display_adapter.h"
#include "platform/graph/graph.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t BreakRecorded;  // read once, at exit
volatile sig_atomic_t BreakKeystroke; // the keystroke a Ctrl-Break leaves, as the keyboard does
struct sigaction SavedBreakHandler;
bool BreakHandlerInstalled;
int MessageFd = STDERR_FILENO; // standard error as the program found it

void OnBreak(int) {
  BreakRecorded = 1;
  BreakKeystroke = 1;
}

// Whether standard error as the program found it is the terminal itself: the controlling
// terminal of the program's session.
bool MessagesOnTheTerminal() {
  const pid_t Session = tcgetsid(MessageFd);
  return TerminalFd() >= 0 && Session >= 0 && Session == getsid(0);
}

// Writes Text on standard error as the program found it; where that is the terminal, which
// may have stopped reading, within the bound the terminal is given back in.
void WriteMessage(const char *Text) {
  const size_t Length = strlen(Text);
  if (MessagesOnTheTerminal()) {
    TerminalTryWrite(Text, Length);
    return;
  }
  for (int Tries = 0; Tries < MaxInterruptions; ++Tries)
    if (write(MessageFd, Text, Length) >= 0 || errno != EINTR)
      return;
}

// Waits up to Ms for the display, acting on an event that ends the program.
void WaitForDisplay(const DisplayAdapter &Display, Millis Ms) {
  switch (Display.Wait(static_cast<int>(Ms))) {
  case DisplayEvent::None:
    return;
  case DisplayEvent::CloseRequested:
    CloseGraph();
    Halt(0);
  case DisplayEvent::Lost:
    CloseGraph();
    ConsoleWrite("Display lost\n");
    Halt(1);
  }
}

} // namespace

void StartConsole() {
  TerminalFd();
  struct sigaction Action {};
  Action.sa_handler = OnBreak;
  sigemptyset(&Action.sa_mask);
  BreakHandlerInstalled = sigaction(SIGINT, &Action, &SavedBreakHandler) == 0;
  StartJobControl();
}

void StopConsole() {
  StopJobControl();
  if (BreakHandlerInstalled)
    sigaction(SIGINT, &SavedBreakHandler, nullptr);
  BreakHandlerInstalled = false;
}

void ConsoleWrite(const char *Text) {
  if (TerminalFd() >= 0 && !TerminalLost() && TerminalWrite(Text, strlen(Text)))
    return;
  WriteMessage(Text);
}

bool SayTerminalNotGivenBack() {
  const char *Advice = TerminalNotGivenBack();
  if (!Advice)
    return false;
  WriteMessage("The terminal could not be given back as it was; type: ");
  WriteMessage(Advice);
  return true;
}

void QuietStandardError() {
  if (MessageFd != STDERR_FILENO)
    return;
  const int Saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  const int Nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (Saved >= 0 && Nowhere >= 0 && dup2(Nowhere, STDERR_FILENO) == STDERR_FILENO)
    MessageFd = Saved;
  else if (Saved >= 0)
    close(Saved);
  if (Nowhere >= 0)
    close(Nowhere);
}

// The pause is measured from the moment the picture is out. The clock counts whole
// milliseconds, and one reading both starts the pause and sizes the first wait, so a display
// whose wait runs its full time ends the pause in that one wait, neither early nor late.
void Delay(uint16_t Ms) {
  const DisplayAdapter &Display = *ActiveDisplay();
  Display.Present();
  Millis Now = ClockNow();
  for (const Millis Deadline = Now + Ms; Now < Deadline; Now = ClockNow())
    WaitForDisplay(Display, Deadline - Now);
}

bool KeyPressed() {
  if (BreakKeystroke)
    return true;
  if (const DisplayAdapter *Display = ActiveDisplay())
    return Display->KeyWaiting();
  return TerminalPendingInput() > 0;
}

bool HandleRecordedBreak() {
  if (!BreakRecorded)
    return false;
  BreakKeystroke = 0;
  // In the background the input queue is the shell's.
  if (TerminalFd() >= 0 && TerminalInForeground())
    tcflush(TerminalFd(), TCIFLUSH);
  ConsoleWrite("^C\n");
  return true;
}
