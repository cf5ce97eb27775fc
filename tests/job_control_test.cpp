// Waiting until a deadline, and what a stop and a continue do to the display.
#include "platform/console/deadline_wait.h"
#include "platform/console/job_control.h"
#include "platform/console/runtime.h"
#include "platform/graph/graph.h"
#include "tests/support/scripted_display.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

int64_t Ns(const timespec &T) {
  return T.tv_sec * 1'000'000'000LL + T.tv_nsec;
}

int64_t NowNs() {
  timespec Now;
  clock_gettime(CLOCK_MONOTONIC, &Now);
  return Ns(Now);
}

class Pipe : public testing::Test {
protected:
  int Ends[2] = {-1, -1};
  void SetUp() override { ASSERT_EQ(pipe(Ends), 0); }
  void TearDown() override {
    close(Ends[0]);
    close(Ends[1]);
  }
};

TEST_F(Pipe, PollUntilReturnsAtTheDeadlineAndNeverBefore) {
  for (const int Ms : {0, 1, 30, 250}) {
    const timespec Deadline = DeadlineAfter(Ms);
    pollfd Watch{Ends[0], POLLIN, 0};
    EXPECT_EQ(PollUntil(Deadline, &Watch, 1), 0) << Ms << " ms";
    EXPECT_GE(NowNs(), Ns(Deadline)) << Ms << " ms";
  }
}

TEST_F(Pipe, PollUntilReturnsTheReadyDescriptorsBeforeTheDeadline) {
  int Idle[2];
  ASSERT_EQ(pipe(Idle), 0);
  ASSERT_EQ(write(Ends[1], "x", 1), 1);
  pollfd Watch[] = {{Idle[0], POLLIN, 0}, {Ends[0], POLLIN, 0}};
  EXPECT_EQ(PollUntil(DeadlineAfter(60'000), Watch, 2), 1);
  EXPECT_EQ(Watch[0].revents, 0);
  EXPECT_EQ(Watch[1].revents, POLLIN);
  close(Idle[0]);
  close(Idle[1]);
}

// The program in a session of its own, without a terminal, so always in the foreground; its
// process group is orphaned, where the kernel drops the stop itself, so it runs straight on.
// Each signal is acted on before the next comes. Exits with 0 when the display saw Want after
// the signals.
void ActOnSignals(std::vector<int> Signals, std::vector<std::string> Want) {
  setsid();
  StartRuntime();
  UseScriptedDisplay();
  int16_t Driver = DetectDisplay, Mode = 0;
  InitGraph(Driver, Mode, "");
  Script.Calls.clear();
  for (const int Signal : Signals) {
    raise(Signal);
    ActOnJobControl();
  }
  ActOnJobControl(); // nothing more to act on
  _exit(Script.Calls == Want ? 0 : 1);
}

TEST(JobControlDeathTest, AStopGivesTheDisplayBackAndAContinueShowsItWholeAgain) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ActOnSignals({SIGTSTP}, {"Restore", "Resume", "Present"}), testing::ExitedWithCode(0),
              "");
  EXPECT_EXIT(ActOnSignals({SIGCONT}, {"Resume", "Present"}), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(ActOnSignals({}, {}), testing::ExitedWithCode(0), "");
}

// A stop ignored from the start, as a shell may start the program, stays ignored: it neither
// gives the display back nor stops the run.
TEST(JobControlDeathTest, AStopIgnoredFromTheStartStaysIgnored) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        signal(SIGTSTP, SIG_IGN);
        ActOnSignals({SIGTSTP}, {});
      },
      testing::ExitedWithCode(0), "");
}

// Stopped again after a stop and a continue, the program gives the display back again and
// takes it again: each stop is handled as the first was.
TEST(JobControlDeathTest, EveryStopAfterAContinueGivesTheDisplayBackAndTakesItAgain) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::vector<std::string> Once = {"Restore", "Resume", "Present"};
  std::vector<std::string> Thrice;
  for (int I = 0; I < 3; ++I)
    Thrice.insert(Thrice.end(), Once.begin(), Once.end());
  EXPECT_EXIT(ActOnSignals({SIGTSTP, SIGTSTP, SIGTSTP}, Thrice), testing::ExitedWithCode(0), "");
  std::vector<std::string> StopContinueStop = Once;
  StopContinueStop.insert(StopContinueStop.end(), {"Resume", "Present"});
  StopContinueStop.insert(StopContinueStop.end(), Once.begin(), Once.end());
  EXPECT_EXIT(ActOnSignals({SIGTSTP, SIGCONT, SIGTSTP}, StopContinueStop),
              testing::ExitedWithCode(0), "");
}

} // namespace
