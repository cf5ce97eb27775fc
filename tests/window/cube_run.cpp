/*
 * Launches the cube program in a child process and lets a test watch its exit, processor time,
 * error output and terminal. The start opens the optional pseudo-terminal and an error pipe, then
 * forks; the child arranges descriptors, environment and limits before it executes cube. The
 * CubeRun returned carries the process id and descriptors through the later calls, and StopCube
 * releases them, so it comes last.
 */
#include "tests/window/cube_run.h"

#include "tests/support/child_process.h"
#include "tests/support/processor_time.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool OpenPseudoterminal(CubeRun &Run, const winsize &Size) {
  Run.TerminalMaster = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (Run.TerminalMaster < 0 || grantpt(Run.TerminalMaster) != 0 ||
      unlockpt(Run.TerminalMaster) != 0)
    return false;
  // The test's side keeps this end open, so modes and waiting input can still be read after cube
  // has ended.
  Run.TerminalSlave = open(ptsname(Run.TerminalMaster), O_RDWR | O_NOCTTY | O_CLOEXEC);
  return Run.TerminalSlave >= 0 && tcgetattr(Run.TerminalSlave, &Run.TerminalModes) == 0 &&
         ioctl(Run.TerminalSlave, TIOCSWINSZ, &Size) == 0;
}

[[noreturn]] void RunCube(const CubeRun &Run, const CubeStart &How, int ErrorEnd) {
  setsid();
  // Opened by the session leader, the terminal becomes its controlling terminal.
  const int Terminal =
      open(Run.TerminalSlave >= 0 ? ptsname(Run.TerminalMaster) : "/dev/null", O_RDWR);
  dup2(Terminal, STDIN_FILENO);
  dup2(Terminal, STDOUT_FILENO);
  // The copies dup2 makes lack the close-on-exec flag, so they survive execl while ErrorEnd itself
  // closes.
  dup2(ErrorEnd, STDERR_FILENO);
  for (const auto &[Name, Value] : {std::pair{"DISPLAY", &How.Display},
                                    {"WAYLAND_DISPLAY", &How.WaylandDisplay},
                                    {"XDG_RUNTIME_DIR", &How.RuntimeDirectory},
                                    {"LD_PRELOAD", &How.Preload}})
    if (Value->empty())
      unsetenv(Name);
    else
      setenv(Name, Value->c_str(), 1);
  unsetenv("WAYLAND_SOCKET");
  unsetenv("SDL_VIDEODRIVER");
  // Its terminal, when the display falls through to it, is an xterm in a UTF-8 locale.
  setenv("TERM", "xterm-256color", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  unsetenv("COLORTERM");
  unsetenv("TMUX");
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  // Coming after the fixed settings, these can override them. putenv keeps the pointer itself,
  // which stays valid in the child until execl.
  for (const std::string &Setting : How.Environment)
    putenv(const_cast<char *>(Setting.c_str()));
  if (How.AddressSpaceKb > 0) {
    const rlimit Limit{static_cast<rlim_t>(How.AddressSpaceKb) * 1024,
                       static_cast<rlim_t>(How.AddressSpaceKb) * 1024};
    setrlimit(RLIMIT_AS, &Limit);
  }
  if (How.StandardClosed)
    for (const int Fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
      close(Fd);
  // Closing has to follow the dup2 calls, which would fill these numbers again.
  for (const int Fd : How.Closed)
    close(Fd);
  execl(CUBE_PROGRAM, "cube", nullptr);
  // Reached only when execl fails; _exit skips the exit handlers and buffered output copied from
  // the test process.
  _exit(127);
}

} // namespace

CubeRun StartCube(const std::string &Display, bool WithTerminal) {
  return StartCube(CubeStart{.Display = Display, .WithTerminal = WithTerminal});
}

CubeRun StartCube(const CubeStart &How) {
  CubeRun Run;
  int Error[2];
  // On failure Pid stays -1, and StopCube still closes a terminal already opened.
  if ((How.WithTerminal && !OpenPseudoterminal(Run, How.TerminalSize)) ||
      pipe2(Error, O_CLOEXEC) != 0)
    return Run;
  Run.Started = Clock::now();
  Run.Pid = fork();
  if (Run.Pid == 0)
    RunCube(Run, How, Error[1]);
  // While the parent held this write end, the pipe would never reach its end.
  close(Error[1]);
  Run.ErrorOutput = Error[0];
  return Run;
}

std::optional<int> WaitForExit(CubeRun &Run, Clock::time_point Deadline) {
  const std::optional<int> Code = ExitCodeBy(Run.Pid, Deadline);
  // This is when the wait noticed the end, so a late call gives a late time.
  if (Code)
    Run.Ended = Clock::now();
  return Code;
}

std::chrono::milliseconds ProcessorTime(const CubeRun &Run) {
  return std::chrono::milliseconds(std::max(ProcessorMs(Run.Pid), 0L));
}

std::string ErrorText(CubeRun &Run) {
  return PipeText(Run.ErrorOutput);
}

void StopCube(CubeRun &Run) {
  if (Run.Pid > 0) {
    kill(Run.Pid, SIGKILL);
    waitpid(Run.Pid, nullptr, 0);
  }
  for (const int Fd : {Run.ErrorOutput, Run.TerminalMaster, Run.TerminalSlave})
    if (Fd >= 0)
      close(Fd);
  // Back at -1 throughout, a second StopCube does nothing.
  Run = {};
}

bool TerminalShows(const CubeRun &Run, const std::string &Text, Clock::time_point Deadline) {
  std::string Shown;
  for (Clock::time_point Now = Clock::now(); Now < Deadline; Now = Clock::now()) {
    pollfd Watch{Run.TerminalMaster, POLLIN, 0};
    // Rounded up, 0.4 ms left becomes a 1 ms wait; rounded down, it would be 0 and the loop would
    // spin.
    const auto Left = std::chrono::ceil<std::chrono::milliseconds>(Deadline - Now);
    char Buffer[256];
    ssize_t Length;
    if (poll(&Watch, 1, static_cast<int>(Left.count())) > 0 &&
        (Length = read(Run.TerminalMaster, Buffer, sizeof Buffer)) > 0)
      Shown.append(Buffer, static_cast<size_t>(Length));
    // Searches all text gathered so far, since one read may end in the middle of Text.
    if (Shown.find(Text) != std::string::npos)
      return true;
  }
  return false;
}

bool SameModes(const termios &A, const termios &B) {
  return A.c_iflag == B.c_iflag && A.c_oflag == B.c_oflag && A.c_cflag == B.c_cflag &&
         A.c_lflag == B.c_lflag && std::equal(A.c_cc, A.c_cc + NCCS, B.c_cc);
}
