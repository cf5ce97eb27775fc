#include "platform/console/posix/job_control.h"

#include "platform/console/posix/controlling_terminal.h"
#include "platform/graph/display_adapter.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t StopAsked, Continued;
volatile sig_atomic_t Continues; // counted: a continue cancels a stop not yet made
int Notify[2] = {-1, -1};        // written by the handlers, drained by ActOnJobControl
bool GivenBack;                  // the display is given back and the program has not taken it again
struct sigaction SavedStop, SavedContinue;
bool StopTaken, ContinueTaken;

void OnJobControl(int Signal) {
  const int SavedErrno = errno;
  if (Signal == SIGTSTP) {
    StopAsked = 1;
  } else {
    StopAsked = 0;
    Continued = 1;
    Continues = Continues + 1;
  }
  const char Byte = 0;
  [[maybe_unused]] const ssize_t Ignored = write(Notify[1], &Byte, 1);
  errno = SavedErrno;
}

struct sigaction Handler() {
  struct sigaction Action {};
  Action.sa_handler = OnJobControl;
  Action.sa_flags = SA_RESTART;
  sigemptyset(&Action.sa_mask);
  return Action;
}

// Stops the program as SIGTSTP's usual action does, so that the shell reports the stop as one;
// returns once the program is continued, or at once when a continue has come since Seen
// continues. The stop is made pending while blocked and let through only after that look: a
// continue that comes after it discards the pending stop, as it does for any program.
void StopHere(sig_atomic_t Seen) {
  struct sigaction Action {};
  Action.sa_handler = SIG_DFL;
  sigemptyset(&Action.sa_mask);
  sigset_t Stop, Before;
  sigemptyset(&Stop);
  sigaddset(&Stop, SIGTSTP);
  sigprocmask(SIG_BLOCK, &Stop, &Before);
  sigaction(SIGTSTP, &Action, nullptr);
  raise(SIGTSTP);
  if (Continues != Seen) {
    Action.sa_handler = SIG_IGN; // discards the pending stop
    sigaction(SIGTSTP, &Action, nullptr);
  }
  sigprocmask(SIG_SETMASK, &Before, nullptr);
  const struct sigaction Ours = Handler();
  sigaction(SIGTSTP, &Ours, nullptr);
}

void GiveBack(const DisplayAdapter *Display) {
  if (Display && !GivenBack)
    Display->Restore();
  GivenBack = true;
}

} // namespace

void StartJobControl() {
  if (Notify[0] < 0 && pipe2(Notify, O_NONBLOCK | O_CLOEXEC) != 0)
    return;
  const struct sigaction Action = Handler();
  StopTaken = sigaction(SIGTSTP, nullptr, &SavedStop) == 0 && SavedStop.sa_handler != SIG_IGN &&
              sigaction(SIGTSTP, &Action, nullptr) == 0;
  ContinueTaken = sigaction(SIGCONT, &Action, &SavedContinue) == 0;
}

void StopJobControl() {
  if (StopTaken)
    sigaction(SIGTSTP, &SavedStop, nullptr);
  if (ContinueTaken)
    sigaction(SIGCONT, &SavedContinue, nullptr);
  StopTaken = ContinueTaken = false;
}

int JobControlFd() {
  return Notify[0];
}

bool WaitingForForeground() {
  return GivenBack;
}

void ActOnJobControl() {
  char Bytes[64];
  while (Notify[0] >= 0 && read(Notify[0], Bytes, sizeof Bytes) > 0) {
  }
  const DisplayAdapter *Display = ActiveDisplay();
  const sig_atomic_t Seen = Continues;
  if (StopAsked) {
    StopAsked = 0;
    GiveBack(Display);
    StopHere(Seen);
  }
  // After a stop the display is taken again in the foreground only; the background leaves it
  // to the shell, given back if a stop that cannot be caught (SIGSTOP) left it taken.
  if (!Continued && !GivenBack)
    return;
  Continued = 0;
  if (!TerminalInForeground()) {
    GiveBack(Display);
    return;
  }
  if (Display)
    Display->Resume();
  GivenBack = false;
}
