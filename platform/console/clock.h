// The monotonic clock the console services measure pauses against.
#pragma once

#include <cstdint>

using Millis = int64_t;

// Milliseconds on a monotonic clock.
Millis ClockNow();

// Replaces the clock; tests drive pauses with a virtual one. Null restores the real clock.
void UseClock(Millis (*Now)());
