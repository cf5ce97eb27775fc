// The run-time on Windows: the console's control events taken over at start, and the exit
// steps. The window goes with the process on every way out, so nothing else is taken over.
#include "platform/console/runtime.h"

#include "platform/console/console.h"

#include <cstdio>
#include <io.h>
#include <windows.h>

void StartRuntime() {
  StartConsole();
}

void Halt(int ExitCode) {
  _close(_fileno(stdin));
  fflush(stdout);
  _close(_fileno(stdout));
  if (HandleRecordedBreak())
    ExitCode = 255;
  StopConsole();
  ExitProcess(static_cast<UINT>(ExitCode));
}
