// The controlling terminal: the keyboard and text screen of the console services, and its
// input modes, switched to raw in one place and back on every way out and every stop.
#pragma once

// Opens the controlling terminal once; later calls return the same descriptor, which is never
// 0, 1 or 2, so that closing standard input and output leaves it open. -1 when the process has
// none. Writes to it do not block: TerminalWrite waits for room itself.
int TerminalFd();

// Whether the program may use the terminal: its foreground process group is the program's
// own. True when there is no terminal, and when the group cannot be read (then the terminal is
// lost). Async-signal-safe.
bool TerminalInForeground();

// Whether the terminal failed: a write, a read of its queue or a look at its foreground group
// failed with an error that does not pass (EIO, ENOTTY, ENOSPC...), or was interrupted without
// end. A lost terminal shows nothing more; the display ends the run as for a hang-up.
bool TerminalLost();

// Turns off echo, canonical input and the signal keys, so that every key, Ctrl-C included, is an
// ordinary keystroke waiting in the input queue. The modes it finds are saved for
// DisableRawMode, unless they are still switched from before: called again after a stop, it
// takes the terminal again with the modes saved the first time.
bool EnableRawMode();

// Restores the saved modes, keeping pending input. Async-signal-safe and never stops the
// program: from the background it changes the modes only while they are still the raw ones it
// set, since the shell owns them once it has the terminal. Does nothing when the modes are not
// switched. A restore that fails is noted for TerminalNotGivenBack.
void DisableRawMode();

// Notes that the screen could not be given back (the way back to the main screen not written).
void NoteScreenNotGivenBack();

// What the user should type when the terminal could not be given back as it was: a shell line
// ending in a newline, or null when it was given back. Async-signal-safe.
const char *TerminalNotGivenBack();

// The number of bytes waiting in the terminal's input queue; they stay there. 0 while the
// program is in the background: what is typed then is the shell's.
int TerminalPendingInput();

// Writes all of Text to the terminal, waiting as long as it takes for room; false when it
// could not, the terminal being lost.
bool TerminalWrite(const char *Text, unsigned long Length);

// Writes what the terminal takes of Text within a tenth of a second, for giving the terminal
// back on the way out; a terminal that stopped reading gets the rest dropped. True when all of
// it went out. Async-signal-safe, and does not stop the program in the background.
bool TerminalTryWrite(const char *Text, unsigned long Length);

// How many times in a row a call may be interrupted before the terminal counts as failing:
// a signal interrupts a call now and then, never without end.
constexpr int MaxInterruptions = 100;
