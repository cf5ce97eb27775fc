// The run-time on POSIX systems: the standard descriptors held open, the signals that end a
// process taken over so that the display is given back first, and the exit steps.
#include "platform/console/runtime.h"

#include "platform/console/console.h"
#include "platform/console/posix/messages.h"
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

// A write to a pipe or connection that the other end has closed raises SIGPIPE in the writer,
// as if the process had sent it itself; the write then fails with EPIPE, and the writer acts on
// that as on any failure (a display server's connection lost is a lost display). SIGPIPE from
// another process, or raised, still ends the run.
bool BrokenPipe(int Signal, const siginfo_t *Info) {
  return Signal == SIGPIPE && Info->si_code == SI_USER && Info->si_pid == getpid();
}

void OnEndingSignal(int Signal, siginfo_t *Info, void *) {
  if (BrokenPipe(Signal, Info))
    return;
  if (Signal == SIGPIPE) { // its handler stays for broken pipes, so it is reset here
    struct sigaction Default {};
    Default.sa_handler = SIG_DFL;
    sigaction(Signal, &Default, nullptr);
  }
  if (const DisplayAdapter *Display = ActiveDisplay())
    Display->Restore();
  SayTerminalNotGivenBack();
  // The handler was reset: raising again ends the process with the usual status.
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
  Action.sa_sigaction = OnEndingSignal;
  sigemptyset(&Action.sa_mask);
  // A signal ignored from the start (nohup's SIGHUP, say) stays ignored.
  for (int Signal = 1; Signal < NSIG; ++Signal) {
    Action.sa_flags = SA_SIGINFO | SA_NODEFER | (Signal == SIGPIPE ? 0 : SA_RESETHAND);
    Taken[Signal] = EndsProcess(Signal) && sigaction(Signal, nullptr, &SavedActions[Signal]) == 0 &&
                    SavedActions[Signal].sa_handler != SIG_IGN &&
                    sigaction(Signal, &Action, nullptr) == 0;
  }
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
  // A terminal left in the program's modes or on its screen is a failure, whatever ended the
  // run.
  if (SayTerminalNotGivenBack() && ExitCode == 0)
    ExitCode = 1;
  _exit(ExitCode);
}
