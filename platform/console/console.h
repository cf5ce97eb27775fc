// Console services: the text screen, the pause, the keyboard test and Ctrl-Break.
#pragma once

#include <cstdint>

// Takes over Ctrl-Break (SIGINT) with break checking on and routes console output to the
// terminal device, or to standard error when the process has no terminal.
void StartConsole();

// Gives Ctrl-Break back to the handler it had before StartConsole.
void StopConsole();

// Writes Text at the cursor on the text screen, or on standard error where the terminal is
// lost; async-signal-safe.
void ConsoleWrite(const char *Text);

// Says on standard error, in one line, that the terminal could not be given back as it was and
// what to type; whether it had to. Async-signal-safe.
bool SayTerminalNotGivenBack();

// Points standard error at /dev/null, so that libraries write nothing on the user's screen;
// the console's own text still goes where standard error went.
void QuietStandardError();

// Pauses for Ms milliseconds against the monotonic clock; only in graphics mode, the one place
// the program pauses. The frame is presented as the pause begins and the display keeps
// answering its events while it runs.
void Delay(uint16_t Ms);

// Whether a keystroke is waiting; it is left waiting.
bool KeyPressed();

// Acts on a recorded Ctrl-Break as standard output closes: empties the keyboard buffer and
// writes "^C" on the text screen. True when there was one.
bool HandleRecordedBreak();
