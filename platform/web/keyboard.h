// The page's keyboard: keys pressed anywhere on the page, and Ctrl+Pause as the Ctrl-Break.
#pragma once

// Starts listening to the page's keys.
void ListenToPageKeys();

// Stops listening; what was recorded stays.
void StopListeningToPageKeys();

// Whether a keystroke is waiting: any key but a modifier on its own, or a Ctrl-Break.
bool PageKeyWaiting();

// Whether Ctrl+Pause was pressed since listening began.
bool PageBreakRecorded();

// Empties the keyboard buffer and forgets the break.
void ClearPageKeys();
