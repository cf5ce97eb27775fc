// The run-time's start and exit steps; each system has its own (posix/, win32/).
#pragma once

// Starts the platform before the program's own code: the global variables are already zero
// (static storage), the graphics kernel is not initialised, and the console services take over
// the keyboard's Ctrl-Break. On POSIX systems standard descriptors that are closed are opened on
// /dev/null, and the signals that end a process are taken over, so that a terminating or
// crashing program first gives the display back; a write to a closed pipe or connection fails
// with EPIPE instead.
void StartRuntime();

// The exit steps: closes standard input, then standard output (acting on a recorded
// Ctrl-Break, which makes the exit code 255), gives back the handlers taken over at start and
// ends the process with ExitCode; on POSIX systems with 1 instead of 0 when the terminal could
// not be given back as it was, which standard error then says.
[[noreturn]] void Halt(int ExitCode);
