// The run-time's hold on the signals that end a process.
#include "platform/console/runtime.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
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

// A display server that goes leaves its connection closed under the program's next write:
// the write fails, and the writer ends the run its own way. A SIGPIPE raised still ends it.
void WriteToClosedConnection() {
  StartRuntime();
  int Ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, Ends) != 0)
    _exit(3);
  close(Ends[1]);
  const bool Failed = write(Ends[0], "x", 1) < 0 && errno == EPIPE;
  _exit(Failed ? 7 : 4);
}

void RaiseBrokenPipe() {
  StartRuntime();
  raise(SIGPIPE);
  _exit(7);
}

TEST(RuntimeDeathTest, AClosedConnectionFailsTheWriteWithoutEndingTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(WriteToClosedConnection(), ::testing::ExitedWithCode(7), "");
  EXPECT_EXIT(RaiseBrokenPipe(), ::testing::KilledBySignal(SIGPIPE), "");
}

} // namespace
