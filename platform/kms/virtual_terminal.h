// The Linux virtual terminal that is the controlling terminal: its display switched between text
// and graphics, and console switching under the program's control while it shows graphics.
#pragma once

// Whether the controlling terminal is a virtual terminal showing text.
bool OnVirtualTerminal();

// Whether the virtual terminal is the console on the display now.
bool VirtualTerminalActive();

// Puts the virtual terminal in graphics mode, so that the console draws no text, and has
// console switches wait for the program: SwitchSignal comes both when the user switches away
// and when back. The modes found the first time are kept for GiveBackVirtualTerminal.
bool TakeVirtualTerminal(int SwitchSignal);

// Lets a switch away that waits for the program go ahead; false when none waits.
bool AllowSwitchAway();

// Acknowledges a switch back to the virtual terminal.
void AcknowledgeSwitchBack();

// Text mode and switching as found. Async-signal-safe; does nothing when not taken.
void GiveBackVirtualTerminal();

// Forgets the modes found, for a later take to find them anew.
void ForgetVirtualTerminal();
