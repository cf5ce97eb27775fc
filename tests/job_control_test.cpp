// Waiting until a deadline, and what a stop and a continue do to the display.
#include "platform/console/posix/deadline_wait.h"
#include "platform/console/posix/job_control.h"
#include "platform/console/runtime.h"
#include "platform/graph/graph.h"
#include "tests/support/scripted_display.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <unistd.h>
#include <utility>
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
// Every group of signals comes before the program acts on any of them, as when a continue
// follows a stop before the program has made it. Exits with 0 when the display saw Want after
// the signals.
void ActOnSignalsTogether(std::vector<std::vector<int>> Groups, std::vector<std::string> Want) {
  setsid();
  StartRuntime();
  UseScriptedDisplay();
  int16_t Driver = DetectDisplay, Mode = 0;
  InitGraph(Driver, Mode, "");
  Script.Calls.clear();
  for (const std::vector<int> &Group : Groups) {
    for (const int Signal : Group)
      raise(Signal);
    ActOnJobControl();
  }
  ActOnJobControl(); // nothing more to act on
  _exit(Script.Calls == Want ? 0 : 1);
}

// Each signal acted on before the next comes.
void ActOnSignals(const std::vector<int> &Signals, std::vector<std::string> Want) {
  std::vector<std::vector<int>> Groups;
  for (const int Signal : Signals)
    Groups.push_back({Signal});
  ActOnSignalsTogether(Groups, std::move(Want));
}

// A continue that comes after the stop's handler ran, before the stop was made, cancels it: the
// display is never given back, and the picture is shown whole again. A stop after a continue
// not yet acted on is made as any other.
TEST(JobControlDeathTest, AContinueBeforeTheStopIsMadeCancelsIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::vector<std::string> Stopped = {"Restore", "Resume", "Present"};
  const std::vector<std::string> Shown = {"Resume", "Present"};
  struct Case {
    const char *Name;
    std::vector<std::vector<int>> Groups;
    std::vector<std::string> Want;
  };
  const Case Cases[] = {
      {"stop, then continue", {{SIGTSTP, SIGCONT}}, Shown},
      {"continue, then stop", {{SIGCONT, SIGTSTP}}, Stopped},
      {"stop, continue, stop", {{SIGTSTP, SIGCONT, SIGTSTP}}, Stopped},
      {"stop and continue, then a stop alone",
       {{SIGTSTP, SIGCONT}, {SIGTSTP}},
       {"Resume", "Present", "Restore", "Resume", "Present"}},
  };
  for (const Case &C : Cases)
    EXPECT_EXIT(ActOnSignalsTogether(C.Groups, C.Want), testing::ExitedWithCode(0), "") << C.Name;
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
