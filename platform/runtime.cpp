#include "platform/runtime.h"

#include "platform/console.h"
#include "platform/display_adapter.h"

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// Signals whose usual action ends the process; each first gives the display back.
constexpr int EndingSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                                 SIGBUS,  SIGFPE, SIGILL,  SIGABRT};
struct sigaction SavedActions[std::size(EndingSignals)];
bool Installed;

void OnEndingSignal(int Signal) {
  if (const DisplayAdapter *Display = ActiveDisplay())
    Display->Restore();
  // The handler was reset on entry: raising again ends the process with the usual status.
  raise(Signal);
}

} // namespace

void StartRuntime() {
  struct sigaction Action {};
  Action.sa_handler = OnEndingSignal;
  Action.sa_flags = SA_RESETHAND | SA_NODEFER;
  sigemptyset(&Action.sa_mask);
  for (size_t I = 0; I < std::size(EndingSignals); ++I)
    sigaction(EndingSignals[I], &Action, &SavedActions[I]);
  Installed = true;
  StartConsole();
}

void Halt(int ExitCode) {
  close(STDIN_FILENO);
  fflush(stdout);
  close(STDOUT_FILENO);
  if (HandleRecordedBreak())
    ExitCode = 255;
  StopConsole();
  if (Installed)
    for (size_t I = 0; I < std::size(EndingSignals); ++I)
      sigaction(EndingSignals[I], &SavedActions[I], nullptr);
  _exit(ExitCode);
}
