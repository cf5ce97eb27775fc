// The Linux console's text under a picture drawn in text: the console keeps no second screen,
// so whatever is drawn replaces the shell's lines. Its characters, their colours and the
// cursor's place are read before the picture through /dev/vcsaN and written back after, byte
// for byte. That device is root's and its group's (tty on Debian): for other users the
// console is left clear.
#pragma once

// Reads the text of the virtual terminal that is the controlling terminal, for the next
// RestoreConsoleText. False, with nothing saved, when the terminal is none or its text cannot
// be read and written.
bool SaveConsoleText();

// Writes the saved text back and forgets it, unless the console has changed its size since.
// Does nothing when nothing is saved. Async-signal-safe.
void RestoreConsoleText();
