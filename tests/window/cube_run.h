// The built cube, run as a user starts it: in a session of its own on a given X display, either
// without any terminal or with a pseudo-terminal as its controlling terminal.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/ioctl.h>
#include <sys/types.h>
#include <termios.h>
#include <vector>

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct CubeRun {
  pid_t Pid = -1;
  Clock::time_point Started, Ended;
  int ErrorOutput = -1;                        // the read end of its standard error
  int TerminalMaster = -1, TerminalSlave = -1; // its terminal, when it has one
  termios TerminalModes{};                     // that terminal's modes before the program ran
};

// Starts cube with DISPLAY set to Display and no other display server named in its environment.
CubeRun StartCube(const std::string &Display, bool WithTerminal);

// How else a run may start.
struct CubeStart {
  std::string Display = {};                  // DISPLAY; unset when empty
  std::string WaylandDisplay = {};           // WAYLAND_DISPLAY; unset when empty
  std::string RuntimeDirectory = {};         // XDG_RUNTIME_DIR; unset when empty
  bool WithTerminal = false;                 // a pseudo-terminal as its controlling terminal
  winsize TerminalSize = {};                 // its size in cells and pixels; none when zero
  bool StandardClosed = false;               // descriptors 0, 1 and 2 closed
  std::vector<int> Closed = {};              // these of the descriptors 0, 1 and 2 closed
  std::string Preload = {};                  // LD_PRELOAD
  std::vector<std::string> Environment = {}; // more NAME=VALUE settings
  long AddressSpaceKb = 0;                   // a limit on its address space, as ulimit -v sets
};
CubeRun StartCube(const CubeStart &How);

// Waits until the program ends or Deadline passes: its exit code (128 + the signal when a
// signal ended it), or nothing while it still runs.
std::optional<int> WaitForExit(CubeRun &Run, Clock::time_point Deadline);

// The processor time the running program has used so far, user and system.
std::chrono::milliseconds ProcessorTime(const CubeRun &Run);

// Everything the program wrote on standard error; call once it has ended.
std::string ErrorText(CubeRun &Run);

// Kills the program if it still runs and closes what the run holds.
void StopCube(CubeRun &Run);

// Reads what the program writes on its terminal until Text has come or Deadline passes.
bool TerminalShows(const CubeRun &Run, const std::string &Text, Clock::time_point Deadline);

bool SameModes(const termios &A, const termios &B);
