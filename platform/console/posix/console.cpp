// The console on POSIX systems: the terminal as the text screen, SIGINT as Ctrl-Break.
#include "platform/console/console.h"

#include "platform/console/posix/controlling_terminal.h"
#include "platform/console/posix/job_control.h"
#include "platform/console/posix/messages.h"
#include "platform/console/system_console.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

struct sigaction SavedBreakHandler;
bool BreakHandlerInstalled;
int MessageFd = STDERR_FILENO; // standard error as the program found it

void OnBreak(int) {
  RecordBreak();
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

bool TextKeyWaiting() {
  return TerminalPendingInput() > 0;
}

void EmptyKeyboard() {
  // In the background the input queue is the shell's.
  if (TerminalFd() >= 0 && TerminalInForeground())
    tcflush(TerminalFd(), TCIFLUSH);
}
