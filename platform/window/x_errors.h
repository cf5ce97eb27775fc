// The X server's errors and a lost connection, in the program's own hands.
#pragma once

// Xlib neither writes its reports nor ends the process: a server that goes away, or an error
// SDL did not ask for (the window destroyed by another client, say), ends the run as a lost
// display; a wake-up event that SDL sent to a window which closed before the event arrived is
// passed over. Call before SDL starts, so that SDL keeps these handlers as the ones to go back
// to, and again once it has started.
void TakeServerErrors();
