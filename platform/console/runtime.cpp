#include "platform/console/runtime.h"

#include "platform/console/console.h"
#include "platform/graph/display_adapter.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Signals whose usual action ends the process, besides the real-time ones: a terminating or
// crashing program first gives the display back, whichever signal ends it. SIGINT is the
// console's Ctrl-Break, and SIGKILL cannot be caught.
constexpr int EndingSignals[] = {SIGHUP,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT, SIGBUS,  SIGFPE,
                                 SIGUSR1, SIGSEGV, SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT,
                                 SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};

bool EndsProcess(int Signal) {
  return std::ranges::find(EndingSignals, Signal) != std::end(EndingSignals) ||
         (Signal >= SIGRTMIN && Signal <= SIGRTMAX);
}

struct sigaction SavedActions[NSIG];
bool Taken[NSIG]; // indexed by signal number

void OnEndingSignal(int Signal) {
  if (const DisplayAdapter *Display = ActiveDisplay())
    Display->Restore();
  // The handler was reset on entry: raising again ends the process with the usual status.
  raise(Signal);
}

// A standard descriptor that is closed is held on /dev/null, so that no connection or file
// the program opens lands on it and gets standard input's reads or another's writes.
void HoldStandardDescriptors() {
  for (int Fd = STDIN_FILENO; Fd <= STDERR_FILENO; ++Fd)
    if (fcntl(Fd, F_GETFD) < 0 && errno == EBADF && open("/dev/null", O_RDWR) != Fd)
      return;
}

} // namespace

void StartRuntime() {
  HoldStandardDescriptors();
  struct sigaction Action {};
  Action.sa_handler = OnEndingSignal;
  Action.sa_flags = SA_RESETHAND | SA_NODEFER;
  sigemptyset(&Action.sa_mask);
  // A signal ignored from the start (nohup's SIGHUP, say) stays ignored.
  for (int Signal = 1; Signal < NSIG; ++Signal)
    Taken[Signal] = EndsProcess(Signal) && sigaction(Signal, nullptr, &SavedActions[Signal]) == 0 &&
                    SavedActions[Signal].sa_handler != SIG_IGN &&
                    sigaction(Signal, &Action, nullptr) == 0;
  StartConsole();
}

void Halt(int ExitCode) {
  close(STDIN_FILENO);
  fflush(stdout);
  close(STDOUT_FILENO);
  if (HandleRecordedBreak())
    ExitCode = 255;
  StopConsole();
  for (int Signal = 1; Signal < NSIG; ++Signal)
    if (Taken[Signal])
      sigaction(Signal, &SavedActions[Signal], nullptr);
  _exit(ExitCode);
}
