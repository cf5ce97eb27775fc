// Waiting on descriptors until an absolute moment. A poll's own timeout ends late by the slack
// the kernel allows it (a thousandth of the timeout: 10 ms on a ten-second pause); a timer on
// the deadline itself has none.
#pragma once

#include <poll.h>
#include <time.h>

// The moment Ms milliseconds from now on the monotonic clock.
timespec DeadlineAfter(int Ms);

// Waits until one of the Count descriptors in Fds is ready or Deadline has come, acting on stops
// and continues meanwhile. Returns the number of ready descriptors (their revents set), 0 once
// the deadline has come. Should poll fail, it sleeps until the deadline instead.
int PollUntil(const timespec &Deadline, pollfd *Fds, int Count);
