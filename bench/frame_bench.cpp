// The work of one frame, timed, with the heap allocations it makes counted: the erase pass,
// the geometry, the draw pass, and the braille presentation of the result.
#include "app/animation.h"
#include "cube/geometry.h"
#include "cube/projection.h"
#include "platform/graph/framebuffer.h"
#include "platform/graph/graph.h"
#include "platform/terminal/encoders/braille.h"
#include "tests/support/scripted_display.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> Allocations;

void EnterGraphics() {
  UseScriptedDisplay();
  int16_t Driver = Detect, Mode = 0;
  InitGraph(Driver, Mode, "");
  ScreenDistance = 1400;
}

void ReportAllocations(benchmark::State &State, long Before) {
  State.counters["allocs/frame"] = benchmark::Counter(static_cast<double>(Allocations - Before) /
                                                      static_cast<double>(State.iterations()));
}

void BM_DrawFrame(benchmark::State &State) {
  EnterGraphics();
  const long Before = Allocations;
  for (auto _ : State) {
    DrawFrame();
    benchmark::DoNotOptimize(Screen.Pixels.data());
  }
  ReportAllocations(State, Before);
  CloseGraph();
}
BENCHMARK(BM_DrawFrame);

// Presenting a changed frame on a terminal of the given size.
void BM_BraillePresent(benchmark::State &State) {
  EnterGraphics();
  BrailleCanvas Canvas;
  LayOutBraille(Canvas, static_cast<int>(State.range(0)), static_cast<int>(State.range(1)),
                Screen.Width, Screen.Height);
  size_t Bytes = 0;
  const long Before = Allocations;
  for (auto _ : State) {
    DrawFrame();
    WriteBraille(Canvas, Screen);
    Bytes += Canvas.Out.size();
  }
  ReportAllocations(State, Before);
  State.counters["bytes/frame"] =
      benchmark::Counter(static_cast<double>(Bytes) / static_cast<double>(State.iterations()));
  CloseGraph();
}
BENCHMARK(BM_BraillePresent)->Args({80, 24})->Args({200, 60})->Args({400, 120});

} // namespace

// Every allocation of the process goes through here to be counted. The compiler cannot see that
// the replaced operator new below uses malloc, and warns about the matching free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void *operator new(size_t Size) {
  ++Allocations;
  if (void *P = std::malloc(Size ? Size : 1))
    return P;
  throw std::bad_alloc();
}
void operator delete(void *P) noexcept {
  std::free(P);
}
void operator delete(void *P, size_t) noexcept {
  std::free(P);
}

BENCHMARK_MAIN();
