// What each system's console gives the console services that are the same everywhere.
#pragma once

// Whether a keystroke waits on the text screen's keyboard, outside graphics mode; it is left
// waiting.
bool TextKeyWaiting();

// Empties the text screen's keyboard buffer, as a recorded Ctrl-Break does at exit.
void EmptyKeyboard();
