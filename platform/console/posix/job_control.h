// Job control as full-screen programs do it. A stop (SIGTSTP) gives the display's terminal back
// as the exit does and then stops the program; a continue in the foreground takes the terminal
// again and shows the whole picture anew; a continue in the background leaves the terminal to
// the shell until the program is in the foreground again. The program's work (the pause, the
// poll) goes on as if nothing happened.
#pragma once

// Takes over SIGTSTP and SIGCONT. A stop ignored from the start stays ignored.
void StartJobControl();

// Gives SIGTSTP and SIGCONT back to the handlers they had before StartJobControl.
void StopJobControl();

// Readable while a stop or a continue waits to be acted on; -1 before StartJobControl.
int JobControlFd();

// Whether the display is given back while the program runs in the background. Nothing signals
// the return to the foreground (a shell's fg usually sends SIGCONT, but need not), so a waiting
// program then looks again every ForegroundCheckMs.
bool WaitingForForeground();
constexpr int ForegroundCheckMs = 50;

// Acts on a recorded stop or continue, and on a return to the foreground; does nothing when
// there is none. Called by the waits of the displays, where the program spends its time.
void ActOnJobControl();
