// The X server's protocol errors that the window display can take in its stride.
#pragma once

// Makes Xlib pass over a wake-up event that SDL sent to a window which closed before the event
// arrived; every other error goes to the handler Xlib had. Call before SDL starts, so that SDL
// keeps this handler as the one to go back to when it quits.
void ToleratePassedWakeUps();
