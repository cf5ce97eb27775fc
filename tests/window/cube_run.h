// The built cube, run as a user starts it: in a session of its own on a given X display, either
// without any terminal or with a pseudo-terminal as its controlling terminal.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <termios.h>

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

// Waits until the program ends or Deadline passes: its exit code (128 + the signal when a
// signal ended it), or nothing while it still runs.
std::optional<int> WaitForExit(CubeRun &Run, Clock::time_point Deadline);

// The processor time the running program has used so far, user and system.
std::chrono::milliseconds ProcessorTime(const CubeRun &Run);

// Everything the program wrote on standard error; call once it has ended.
std::string ErrorText(CubeRun &Run);

// Kills the program if it still runs and closes what the run holds.
void StopCube(CubeRun &Run);
