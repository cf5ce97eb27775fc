// The page's keyboard: keys pressed anywhere on the page and taps on its touch screen, with
// Ctrl+Pause or a long press as the Ctrl-Break (input.js tells which is which).
#pragma once

// Starts listening to the page's keys.
void ListenToPageKeys();

// Stops listening; what was recorded stays.
void StopListeningToPageKeys();

// Whether a keystroke is waiting: a key, a tap, or a Ctrl-Break.
bool PageKeyWaiting();

// Whether a Ctrl-Break came since listening began.
bool PageBreakRecorded();

// Empties the keyboard buffer and forgets the break.
void ClearPageKeys();
