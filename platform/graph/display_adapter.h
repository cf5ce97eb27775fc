// The seam between the graphics kernel and a display: a surface that shows the framebuffer.
// The kernel opens one adapter when it enters graphics mode, has it present Screen when a pause
// begins, lets it answer display events while the pause runs, asks it whether a keystroke is
// waiting, and closes it when graphics mode ends.
#pragma once

#include <span>

enum class DisplayEvent {
  None,           // the wait ran its time
  CloseRequested, // the user asked the display to close: the program ends at once
  Lost,           // the display went away: the program cannot go on
};

struct DisplayAdapter {
  const char *Name;
  int Width, Height; // its graphics mode, in pixels

  // Takes over the surface; false, with nothing changed, when it cannot be had here.
  bool (*Open)();
  // Shows Screen as it is now.
  void (*Present)();
  // Answers display events (exposure, resizing) for up to TimeoutMs milliseconds; returns
  // early only for an event that ends the program.
  DisplayEvent (*Wait)(int TimeoutMs);
  // Whether a keystroke is waiting; it is left waiting.
  bool (*KeyWaiting)();
  // Gives the surface back as it was before Open.
  void (*Close)();
  // Gives the user's terminal back from a signal handler, or for a stop: async-signal-safe,
  // idempotent, and bounded in time when the terminal no longer reads. Until Resume the
  // display draws nothing.
  void (*Restore)();
  // Takes the surface again after Restore, or after a stop that left it taken, and shows the
  // whole picture anew.
  void (*Resume)();
};

// The adapters InitGraph tries, in order; the first that opens is used. The program sets them
// as its system offers them; until then there are none.
void SetDetectionOrder(std::span<const DisplayAdapter *const> Adapters);

// The adapter of the current graphics mode, or null outside graphics mode.
const DisplayAdapter *ActiveDisplay();
