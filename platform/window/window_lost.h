// The end of a run whose window lost its display server.
#pragma once

// The display server went away or failed: gives the terminal back, says "Display lost" and ends
// the run with 1. Called wherever the window notices it, from any thread; the first call ends
// the run and any other waits for that.
[[noreturn]] void WindowServerLost();
