#include "platform/console/posix/deadline_wait.h"

#include "platform/console/posix/controlling_terminal.h"
#include "platform/console/posix/job_control.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <sched.h>
#include <sys/select.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

constexpr int MaxFds = 8;

int Timer = -2; // -2: not made yet; -1: the system has none, the poll's timeout stands in

int64_t Nanoseconds(const timespec &Time) {
  return Time.tv_sec * 1'000'000'000LL + Time.tv_nsec;
}

int64_t NowNs() {
  timespec Now;
  clock_gettime(CLOCK_MONOTONIC, &Now);
  return Nanoseconds(Now);
}

int TimerFd() {
  if (Timer == -2)
    Timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  return Timer;
}

// Sleeps for Length or until a signal. Where nanosleep fails, or is interrupted again and
// again without sleeping, select waits instead; where that fails too, a yield keeps the loop
// around it from taking the processor for itself.
void Sleep(const timespec &Length, int &Interrupted) {
  if (Interrupted < MaxInterruptions) {
    if (nanosleep(&Length, nullptr) == 0) {
      Interrupted = 0;
      return;
    }
    if (errno == EINTR) {
      ++Interrupted;
      return;
    }
  }
  timeval Wait{Length.tv_sec, static_cast<suseconds_t>(Length.tv_nsec / 1000)};
  if (select(0, nullptr, nullptr, nullptr, &Wait) < 0 && errno != EINTR)
    sched_yield();
}

// Without a working poll the wait is a sleep until the deadline, still acting on stops and
// continues: woken by their signals, and looking for the foreground as the poll does.
int SleepUntil(const timespec &Deadline) {
  int Interrupted = 0;
  for (int64_t Left; (Left = Nanoseconds(Deadline) - NowNs()) > 0;) {
    const int64_t Slice =
        WaitingForForeground() ? std::min<int64_t>(Left, ForegroundCheckMs * 1'000'000LL) : Left;
    Sleep({static_cast<time_t>(Slice / 1'000'000'000), static_cast<long>(Slice % 1'000'000'000)},
          Interrupted);
    ActOnJobControl();
  }
  return 0;
}

} // namespace

timespec DeadlineAfter(int Ms) {
  const int64_t At = NowNs() + static_cast<int64_t>(Ms) * 1'000'000;
  return {static_cast<time_t>(At / 1'000'000'000), static_cast<long>(At % 1'000'000'000)};
}

int PollUntil(const timespec &Deadline, pollfd *Fds, int Count) {
  Count = std::min(Count, MaxFds - 2);
  const itimerspec Arm{{0, 0}, Deadline};
  const bool Timed =
      TimerFd() >= 0 && timerfd_settime(Timer, TFD_TIMER_ABSTIME, &Arm, nullptr) == 0;
  // A poll interrupted without end is no better than one that fails.
  for (int Interrupted = 0;;) {
    const int64_t Left = Nanoseconds(Deadline) - NowNs();
    if (Left <= 0)
      return 0;
    pollfd All[MaxFds];
    std::copy(Fds, Fds + Count, All);
    All[Count] = {Timed ? Timer : -1, POLLIN, 0};
    All[Count + 1] = {JobControlFd(), POLLIN, 0};
    int Timeout = Timed ? -1 : static_cast<int>((Left + 999'999) / 1'000'000);
    if (WaitingForForeground())
      Timeout = Timeout < 0 ? ForegroundCheckMs : std::min(Timeout, ForegroundCheckMs);
    const int Ready = poll(All, Count + 2, Timeout);
    if (Ready < 0 && (errno != EINTR || ++Interrupted >= MaxInterruptions))
      return SleepUntil(Deadline);
    if (Ready >= 0)
      Interrupted = 0;
    if (All[Count + 1].revents || WaitingForForeground())
      ActOnJobControl();
    int Events = 0;
    for (int I = 0; I < Count; ++I)
      Events += (Fds[I].revents = Ready > 0 ? All[I].revents : 0) != 0;
    if (Events > 0)
      return Events;
  }
}
