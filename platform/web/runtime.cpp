// The run-time of the page: the program starts when the page has loaded its module, and its end
// hands the exit code to the page, which shows it under the text screen.
#include "platform/console/runtime.h"

#include "platform/console/console.h"

#include <emscripten.h>

#include <cstdio>

void StartRuntime() {
  StartConsole();
}

void Halt(int ExitCode) {
  // Standard input and output are the browser's console; closing standard output is where a
  // recorded Ctrl-Break is acted on.
  fflush(stdout);
  if (HandleRecordedBreak())
    ExitCode = 255;
  StopConsole();
  emscripten_force_exit(ExitCode);
}
