/*
 * Reads time through a replaceable function pointer, so a clock set by UseClock serves the next
 * ClockNow call.
 */
#include "platform/console/clock.h"

#include <chrono>

namespace {

Millis SteadyNow() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

Millis (*CurrentClock)() = SteadyNow;

} // namespace

Millis ClockNow() {
  return CurrentClock();
}

void UseClock(Millis (*Now)()) {
  CurrentClock = Now ? Now : SteadyNow;
}
