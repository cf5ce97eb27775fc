// The run-time's hold on the signals that end a process.
#include "platform/console/runtime.h"

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace {

void RaiseAfterStart(int Signal, bool IgnoredBefore) {
  if (IgnoredBefore)
    signal(Signal, SIG_IGN);
  StartRuntime();
  raise(Signal);
  _exit(7);
}

TEST(RuntimeDeathTest, EndingSignalsStillEndTheProcessUnlessIgnoredFromTheStart) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const int Signal : {SIGTERM, SIGHUP, SIGUSR1, SIGRTMIN + 3}) {
    EXPECT_EXIT(RaiseAfterStart(Signal, false), ::testing::KilledBySignal(Signal), "") << Signal;
    EXPECT_EXIT(RaiseAfterStart(Signal, true), ::testing::ExitedWithCode(7), "") << Signal;
  }
}

} // namespace
