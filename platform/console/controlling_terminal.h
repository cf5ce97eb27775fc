// The controlling terminal: the keyboard and text screen of the console services, and its
// input modes, switched to raw in one place and back on every way out.
#pragma once

// Opens the controlling terminal once; later calls return the same descriptor.
// -1 when the process has none.
int TerminalFd();

// Saves the terminal's modes and turns off echo, canonical input and the signal keys, so that
// every key, Ctrl-C included, is an ordinary keystroke waiting in the input queue.
bool EnableRawMode();

// Restores the saved modes, keeping pending input. Async-signal-safe; does nothing when the
// modes are not switched.
void DisableRawMode();

// The number of bytes waiting in the terminal's input queue; they stay there.
int TerminalPendingInput();

// Writes all of Text to the terminal; async-signal-safe.
void TerminalWrite(const char *Text, unsigned long Length);
