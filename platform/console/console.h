// Console services: the text screen, the pause, the keyboard test and Ctrl-Break. The pause,
// the keyboard test and the break's record are the same on every system (console.cpp); the
// text screen and how a break reaches the program are each system's own (posix/, win32/).
#pragma once

#include <cstdint>

// Takes over Ctrl-Break with break checking on and routes console output to the text screen:
// on POSIX systems SIGINT and the terminal device, or standard error when the process has no
// terminal; on Windows the console's control events and standard error.
void StartConsole();

// Gives Ctrl-Break back to the handler it had before StartConsole.
void StopConsole();

// Writes Text at the cursor on the text screen, or on standard error where the terminal is
// lost; async-signal-safe.
void ConsoleWrite(const char *Text);

// Records a Ctrl-Break, from the system's break handler or a display's break key: it counts as
// a keystroke, and the exit acts on it. Async-signal-safe.
void RecordBreak();

// Pauses for Ms milliseconds against the monotonic clock; only in graphics mode, the one place
// the program pauses. The frame is presented as the pause begins and the display keeps
// answering its events while it runs.
void Delay(uint16_t Ms);

// Whether a keystroke is waiting; it is left waiting.
bool KeyPressed();

// Acts on a recorded Ctrl-Break as standard output closes: empties the keyboard buffer and
// writes "^C" on the text screen. True when there was one.
bool HandleRecordedBreak();
