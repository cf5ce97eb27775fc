// How late the ten-second pause ends, against a plain nanosleep of the same length in the same
// run: the median and the longest lateness over COUNT pauses of MS milliseconds each, on the
// terminal display (in a pseudo-terminal of its own) or on the window (on the X server DISPLAY
// names). A pause is measured from the moment its frame is out to the return of Delay.
// Run: build/bench/pause_bench terminal|window [MS [COUNT]]
#include "app/animation.h"
#include "cube/projection.h"
#include "platform/console/console.h"
#include "platform/graph/graph.h"
#include "platform/terminal/terminal_display.h"
#include "platform/window/sdl_window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const DisplayAdapter *Real;
DisplayAdapter Timed;
Clock::time_point PresentedAt;

void TimedPresent() {
  Real->Present();
  PresentedAt = Clock::now();
}

double MsSince(Clock::time_point Start, int Ms) {
  return std::chrono::duration<double, std::milli>(Clock::now() - Start).count() - Ms;
}

void Report(const char *What, std::vector<double> Late) {
  std::sort(Late.begin(), Late.end());
  std::printf("%-10s median %7.3f ms late, max %7.3f ms\n", What, Late[Late.size() / 2],
              Late.back());
}

int Measure(const DisplayAdapter *Display, int Ms, int Count) {
  Real = Display;
  Timed = *Display;
  Timed.Present = TimedPresent;
  const DisplayAdapter *const Order[] = {&Timed};
  SetDetectionOrder(Order);
  int16_t Driver = DetectDisplay, Mode = 0;
  InitGraph(Driver, Mode, "");
  if (!GraphicsActive()) {
    std::fprintf(stderr, "the %s display did not open\n", Display->Name);
    return 1;
  }
  ScreenDistance = 1400;
  std::vector<double> Sleep, Pause;
  for (int I = 0; I < Count; ++I) {
    const Clock::time_point Start = Clock::now();
    timespec Length{Ms / 1000, (Ms % 1000) * 1000000L};
    nanosleep(&Length, nullptr);
    Sleep.push_back(MsSince(Start, Ms));
    DrawFrame();
    Delay(static_cast<uint16_t>(Ms));
    Pause.push_back(MsSince(PresentedAt, Ms));
  }
  CloseGraph();
  std::printf("%s display, %d pauses of %d ms:\n", Display->Name, Count, Ms);
  Report("nanosleep", Sleep);
  Report("Delay", Pause);
  return 0;
}

// The terminal display in a pseudo-terminal that is the measuring process's controlling
// terminal; its output is read and dropped meanwhile.
int MeasureInTerminal(int Ms, int Count) {
  int Terminal, Slave;
  winsize Size{24, 80, 0, 0};
  if (openpty(&Terminal, &Slave, nullptr, nullptr, &Size) != 0)
    return 1;
  const pid_t Child = fork();
  if (Child == 0) {
    close(Terminal);
    setsid();
    ioctl(Slave, TIOCSCTTY, 0); // kept open: with no slave open the reads below would end
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    std::exit(Measure(&TerminalDisplay, Ms, Count));
  }
  close(Slave);
  std::thread Drain([Terminal] {
    char Bytes[4096];
    while (read(Terminal, Bytes, sizeof Bytes) > 0) {
    }
  });
  int Status = 0;
  waitpid(Child, &Status, 0);
  close(Terminal);
  Drain.join();
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : 1;
}

} // namespace

int main(int argc, char **argv) {
  const bool Window = argc > 1 && std::strcmp(argv[1], "window") == 0;
  const int Ms = argc > 2 ? std::atoi(argv[2]) : 1000;
  const int Count = argc > 3 ? std::atoi(argv[3]) : 20;
  if (argc < 2 || (!Window && std::strcmp(argv[1], "terminal") != 0) || Ms <= 0 || Ms > 60000 ||
      Count <= 0) {
    std::fprintf(stderr, "usage: pause_bench terminal|window [MS [COUNT]]\n");
    return 2;
  }
  setvbuf(stdout, nullptr, _IOLBF, 0);
  return Window ? Measure(CubeWindowDisplay("x11"), Ms, Count) : MeasureInTerminal(Ms, Count);
}
