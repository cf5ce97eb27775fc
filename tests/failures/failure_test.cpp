// End to end in a pseudo-terminal the test plays, with system calls of the program made to
// fail by failing_calls (FAILING_CALLS): however they fail, the run ends the way the case says
// (a lost terminal at once, a pause with its key), without taking the processor for itself,
// and the terminal is given back, or standard error says it could not be and what to type.
#include "tests/support/pty_session.h"

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Around cube: its standard error into CUBE_ERRORS, then its exit status; the shell then waits
// without touching the terminal's modes, so that the test can look at them.
constexpr char ShellLine[] = "\"$0\" >/dev/null 2>\"$CUBE_ERRORS\"; printf '\\nexit=%s]\\n' $?; "
                             "exec sleep 30";

enum class End {
  Key,    // a key typed after the picture ends the run with the pause: 0
  Lost,   // the run ends by itself as for a hang-up: 1
  Failed, // a key ends the run, but the terminal was not given back: 1
};

struct FailureCase {
  const char *Name;
  const char *Calls, *Error;
  int From;         // the first call that fails
  End Ending;       // how the run ends
  bool ModesBack;   // the terminal's modes are as before afterwards
  bool ScreenBack;  // the way back to the main screen went out
  const char *Says; // on standard error, or "" for nothing
};

void PrintTo(const FailureCase &Case, std::ostream *Out) {
  *Out << Case.Name;
}

const FailureCase Cases[] = {
    // Writes interrupted without end from the picture on, or failing from the first: the
    // terminal is lost, and the screen that cannot be given back is said.
    {"WritesInterrupted", "write", "EINTR", 3, End::Lost, true, false, "tput rmcup"},
    {"NothingWritten", "write", "EIO", 1, End::Lost, true, false, "tput rmcup"},
    // Reads interrupted without end or failing while the answers are read, or a queue that
    // cannot be measured: a terminal that cannot be read is lost, long before the wait for a
    // late answer (15 s) is over.
    {"ReadsInterrupted", "read", "EINTR", 1, End::Lost, true, true, ""},
    {"ReadsFailing", "read", "EIO", 3, End::Lost, true, true, ""},
    {"QueueUnreadable", "fionread", "EIO", 1, End::Lost, true, true, ""},
    // The foreground cannot be told: the terminal is no longer the program's.
    {"ForegroundUnreadable", "tcgetpgrp", "ENOTTY", 1, End::Lost, true, true, ""},
    // A poll interrupted without end, or failing with every sleep: the pauses still run their
    // time asleep, and a key ends the run.
    {"PollInterrupted", "poll", "EINTR", 1, End::Key, true, true, ""},
    {"PollAndSleepFailing", "poll,nanosleep", "ENOMEM", 1, End::Key, true, true, ""},
    // The modes cannot be given back: said, with what to type, and the exit code is not 0.
    {"ModesNotGivenBack", "tcsetattr", "EIO", 2, End::Failed, false, true, "stty sane"},
};

// Whether the pseudo-terminal whose other side is Master has its modes as a shell starts it.
bool ModesAsAtStart(int Master) {
  const int Side = open(ptsname(Master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios Modes{};
  const bool Read = Side >= 0 && tcgetattr(Side, &Modes) == 0;
  if (Side >= 0)
    close(Side);
  const tcflag_t Cooked = ECHO | ICANON | ISIG | IEXTEN;
  return Read && (Modes.c_lflag & Cooked) == Cooked;
}

std::string Contents(const std::string &Path) {
  std::ifstream In(Path);
  std::stringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

class FailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(FailureTest, EndsWithinItsBoundAndGivesTheTerminalBack) {
  const FailureCase &C = GetParam();
  char Folder[] = "/tmp/cube-failure-XXXXXX";
  ASSERT_NE(mkdtemp(Folder), nullptr);
  const std::string Errors = std::string(Folder) + "/errors", Mark = std::string(Folder) + "/mark";
  const std::string Preload = std::string("LD_PRELOAD=") + FAILING_CALLS,
                    Calls = std::string("FAILING_CALLS=") + C.Calls,
                    Error = std::string("FAILING_ERRNO=") + C.Error,
                    From = "FAILING_FROM=" + std::to_string(C.From),
                    Marked = "FAILING_MARK=" + Mark, ErrorsAt = "CUBE_ERRORS=" + Errors;
  Session S(Pixels(80, 30, 0, 0), "",
            {Preload.c_str(), Calls.c_str(), Error.c_str(), From.c_str(), Marked.c_str(),
             ErrorsAt.c_str()},
            ShellLine);
  // A terminal without images: the attributes are answered as soon as they are asked, if the
  // question gets out.
  for (int Waited = 0; Waited < 500 && S.Output.find("\x1b[c") == std::string::npos &&
                       S.Output.find("exit=") == std::string::npos;
       ++Waited)
    S.ReadUntil("\x1b[c", 0.01, S.Output.size());
  if (S.Output.find("\x1b[c") != std::string::npos)
    S.Type("\x1b[?62;22c");
  std::string Ending;
  if (C.Ending == End::Lost) {
    // At once: a lost terminal is no reason to wait for the pause's end.
    S.ReadUntil("]\r\n", 5, S.Output.find("exit="));
    const size_t At = S.Output.find("exit=");
    Ending = At == std::string::npos ? "" : S.Output.substr(At, S.Output.find(']', At) + 1 - At);
  } else {
    ASSERT_TRUE(S.ReadUntil("\xe2\xa0", 10)) << "no picture";
    const double Pictured = S.Seconds();
    S.Type("q");
    EXPECT_FALSE(S.ReadUntil("exit=", Pictured + 9 - S.Seconds())) << "ended before the pause's";
    // An idle pause takes some 10 ms of the processor; a wait that spins, all of its time.
    const long Used = S.ProgramProcessorMs();
    EXPECT_GE(Used, 0) << "not running";
    EXPECT_LT(Used, 1000) << "processor time in the pause";
    Ending = S.Ending(10);
  }
  EXPECT_EQ(access(Mark.c_str(), F_OK), 0) << "the calls never failed";
  EXPECT_EQ(Ending, C.Ending == End::Key ? "exit=0]" : "exit=1]");
  EXPECT_EQ(ModesAsAtStart(S.Terminal), C.ModesBack) << "the terminal's modes";
  if (C.ScreenBack) {
    EXPECT_NE(S.Output.rfind("\x1b[?1049l"), std::string::npos) << "the main screen not back";
  }
  const std::string Said = Contents(Errors);
  if (*C.Says) {
    EXPECT_NE(Said.find(C.Says), std::string::npos) << "standard error: " << Said;
  } else {
    EXPECT_EQ(Said.find("given back"), std::string::npos) << "standard error: " << Said;
  }
  unlink(Errors.c_str());
  unlink(Mark.c_str());
  rmdir(Folder);
}

INSTANTIATE_TEST_SUITE_P(Failures, FailureTest, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<FailureCase> &Info) {
                           return std::string(Info.param.Name);
                         });

// cube started under nohup from a session whose leader then leaves: its terminal is no longer
// its controlling terminal, no key can reach it, and the foreground group cannot be read. The
// run ends as for a hang-up once the program looks, with the terminal's modes given back.
TEST(LeaderGoneTest, ARunWhoseSessionLeaderLeavesEndsAsLost) {
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0); // cube becomes the test's when the leader goes
  int Master = -1, Side = -1;
  winsize Size = Pixels(80, 30, 0, 0);
  ASSERT_EQ(openpty(&Master, &Side, nullptr, nullptr, &Size), 0);
  const pid_t Leader = fork();
  if (Leader == 0) {
    close(Master);
    if (setsid() < 0 || ioctl(Side, TIOCSCTTY, 0) != 0)
      _exit(126);
    if (fork() == 0) {
      signal(SIGHUP, SIG_IGN); // nohup
      for (int Fd = 0; Fd <= 2; ++Fd)
        dup2(Side, Fd);
      close(Side);
      SetTerminalEnvironment();
      execl(CUBE_PROGRAM, "cube", static_cast<char *>(nullptr));
      _exit(127);
    }
    pause(); // until the test ends the session
    _exit(0);
  }
  close(Side);
  std::string Output;
  // Reads what cube writes for up to Ms milliseconds, or until the output holds What.
  const auto Read = [&](const std::string &What, int Ms) {
    for (pollfd Watch{Master, POLLIN, 0}; Output.find(What) == std::string::npos && Ms > 0;
         Ms -= 10) {
      char Bytes[4096];
      ssize_t Got = 0;
      if (poll(&Watch, 1, 10) > 0 && (Got = read(Master, Bytes, sizeof Bytes)) > 0)
        Output.append(Bytes, static_cast<size_t>(Got));
    }
    return Output.find(What) != std::string::npos;
  };
  ASSERT_TRUE(Read("\x1b[c", 10000)) << "not asked";
  const std::string Answer = "\x1b[?62;22c";
  ASSERT_EQ(write(Master, Answer.data(), Answer.size()), static_cast<ssize_t>(Answer.size()));
  ASSERT_TRUE(Read("\xe2\xa0", 10000)) << "no picture";
  kill(Leader, SIGKILL);
  ASSERT_EQ(waitpid(Leader, nullptr, 0), Leader);
  int Status = 0;
  pid_t Ended = 0;
  for (int Waited = 0; Waited < 2500 && Ended <= 0; ++Waited) {
    Read("\x1b no such thing", 10);
    Ended = waitpid(-1, &Status, WNOHANG);
  }
  ASSERT_GT(Ended, 0) << "still running 25 s after the session's leader left";
  ASSERT_TRUE(WIFEXITED(Status));
  EXPECT_EQ(WEXITSTATUS(Status), 1);
  EXPECT_TRUE(ModesAsAtStart(Master)) << "the terminal's modes";
  close(Master);
}

} // namespace
