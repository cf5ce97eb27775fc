// The X server's errors that the window display takes in its own hands.
#pragma once

struct _XDisplay;

// Makes Xlib pass over a wake-up event that SDL sent to a window which closed before the event
// arrived; every other error goes to the handler Xlib had. Call before SDL starts, so that SDL
// keeps this handler as the one to go back to when it quits.
void ToleratePassedWakeUps();

// A server that goes away ends the run through the program's own lost-display path: Xlib
// neither writes its message nor ends the process, and ServerLost() turns true.
void NoticeLostServer(_XDisplay *Server);
bool ServerLost();
