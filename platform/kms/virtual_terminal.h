// The Linux virtual terminal that is the controlling terminal: its display switched between text
// and graphics, and console switching under the program's control while it shows graphics.
#pragma once

// The number of the virtual terminal that is the controlling terminal (N of /dev/ttyN), 0 when
// the controlling terminal is none.
unsigned VirtualTerminalNumber();

// Whether the controlling terminal is a virtual terminal showing text.
bool OnVirtualTerminal();

// Whether the virtual terminal is the console on the display now.
bool VirtualTerminalActive();

// Has console switches wait for the program: SwitchSignal comes both when the user switches
// away and when back. The console stays in text mode meanwhile: it draws into a buffer of its
// own, which is not on the display, and should the program be killed, the kernel gives the
// display back to it and lets the next switch go ahead. The switching found the first time is
// kept for GiveBackVirtualTerminal.
bool TakeVirtualTerminal(int SwitchSignal);

// Lets a switch away that waits for the program go ahead; false when none waits.
bool AllowSwitchAway();

// Acknowledges a switch back to the virtual terminal.
void AcknowledgeSwitchBack();

// Switching as found. Async-signal-safe; does nothing when not taken.
void GiveBackVirtualTerminal();

// Has the console paint its text anew, all of it. Async-signal-safe.
void RedrawVirtualTerminal();

// Forgets the modes found, for a later take to find them anew.
void ForgetVirtualTerminal();
