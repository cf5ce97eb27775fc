// The work of one frame, timed, with the heap allocations it makes counted: the erase pass,
// the geometry, the draw pass; each terminal picture's encoding of a changed frame, with the
// bytes it sends (the images at scale 1, 2 and 4); kitty's time beside sixel's, measured on
// the same frames in turn; and what an unchanged frame costs the text pictures.
#include "app/animation.h"
#include "cube/geometry.h"
#include "cube/projection.h"
#include "platform/graph/framebuffer.h"
#include "platform/graph/graph.h"
#include "platform/terminal/encoders/ascii.h"
#include "platform/terminal/encoders/braille.h"
#include "platform/terminal/encoders/kitty.h"
#include "platform/terminal/encoders/sixel.h"
#include "tests/support/scripted_display.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> Allocations;

void EnterGraphics() {
  UseScriptedDisplay();
  int16_t Driver = DetectDisplay, Mode = 0;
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

// An encoder presenting the frames of the whole cycle one after the other on a terminal of the
// given size, every one changed from the one before: the time and bytes of each, on average,
// and the bytes of frame 2, sent right after frame 1.
// For an image, the third argument is its scale.
void BM_Encode(benchmark::State &State, const PictureEncoder *Encoder) {
  static const std::vector<Framebuffer> Cycle = ShownFrames(90);
  Encoder->LayOut({.Columns = static_cast<int>(State.range(0)),
                   .Rows = static_cast<int>(State.range(1)),
                   .Width = Cycle[0].Width,
                   .Height = Cycle[0].Height,
                   .Scale = State.range(2) ? static_cast<int>(State.range(2)) : 1});
  Encoder->Write(Cycle[0]);
  const size_t FrameTwo = Encoder->Write(Cycle[1]).size();
  size_t Bytes = 0, Next = 2;
  const long Before = Allocations;
  for (auto _ : State) {
    Bytes += Encoder->Write(Cycle[Next]).size();
    Next = (Next + 1) % Cycle.size();
  }
  ReportAllocations(State, Before);
  State.counters["bytes/frame"] =
      benchmark::Counter(static_cast<double>(Bytes) / static_cast<double>(State.iterations()));
  State.counters["frame 2 bytes"] = static_cast<double>(FrameTwo);
  Encoder->Release();
}
// An encoder presenting the same frame again: what an unchanged screen costs.
void BM_Unchanged(benchmark::State &State, const PictureEncoder *Encoder) {
  static const std::vector<Framebuffer> Cycle = ShownFrames(2);
  Encoder->LayOut({.Columns = static_cast<int>(State.range(0)),
                   .Rows = static_cast<int>(State.range(1)),
                   .Width = Cycle[1].Width,
                   .Height = Cycle[1].Height});
  Encoder->Write(Cycle[1]);
  size_t Bytes = 0;
  for (auto _ : State)
    Bytes += Encoder->Write(Cycle[1]).size();
  State.counters["bytes/frame"] =
      benchmark::Counter(static_cast<double>(Bytes) / static_cast<double>(State.iterations()));
  Encoder->Release();
}
BENCHMARK_CAPTURE(BM_Unchanged, braille, &BraillePicture)
    ->Args({80, 24})
    ->Args({200, 60})
    ->Args({400, 120});
BENCHMARK_CAPTURE(BM_Unchanged, ascii, &AsciiPicture)->Args({80, 24});

// kitty against its reference, sixel: each changed frame of the cycle encoded by the one and
// then by the other, at the scale given, on a text area that holds the image just so. Each
// one's time a frame, and kitty's as a multiple of sixel's.
void BM_KittyAgainstSixel(benchmark::State &State) {
  using Clock = std::chrono::steady_clock;
  static const std::vector<Framebuffer> Cycle = ShownFrames(90);
  const int Scale = static_cast<int>(State.range(0));
  const PictureLayout Layout{.Columns = 80 * Scale,
                             .Rows = 24 * Scale,
                             .Width = Cycle[0].Width,
                             .Height = Cycle[0].Height,
                             .Scale = Scale};
  const PictureEncoder *const Encoders[] = {&KittyPicture, &SixelPicture};
  Clock::duration Took[2] = {};
  for (const PictureEncoder *Encoder : Encoders) {
    Encoder->LayOut(Layout);
    Encoder->Write(Cycle[0]);
  }
  size_t Next = 1;
  for (auto _ : State) {
    for (int I = 0; I < 2; ++I) {
      const Clock::time_point Start = Clock::now();
      benchmark::DoNotOptimize(Encoders[I]->Write(Cycle[Next]).data());
      Took[I] += Clock::now() - Start;
    }
    Next = (Next + 1) % Cycle.size();
  }
  const auto Microseconds = [&](Clock::duration Time) {
    return std::chrono::duration<double, std::micro>(Time).count() /
           static_cast<double>(State.iterations());
  };
  State.counters["kitty us"] = Microseconds(Took[0]);
  State.counters["sixel us"] = Microseconds(Took[1]);
  State.counters["x sixel"] = Microseconds(Took[0]) / Microseconds(Took[1]);
  for (const PictureEncoder *Encoder : Encoders)
    Encoder->Release();
}
BENCHMARK(BM_KittyAgainstSixel)->Arg(1)->Arg(2)->Arg(3)->Arg(4);

BENCHMARK_CAPTURE(BM_Encode, kitty, &KittyPicture)
    ->Args({80, 24, 1})
    ->Args({160, 48, 2})
    ->Args({320, 96, 4});
BENCHMARK_CAPTURE(BM_Encode, sixel, &SixelPicture)
    ->Args({80, 24, 1})
    ->Args({160, 48, 2})
    ->Args({320, 96, 4});
BENCHMARK_CAPTURE(BM_Encode, braille, &BraillePicture)
    ->Args({80, 24, 0})
    ->Args({200, 60, 0})
    ->Args({400, 120, 0});
BENCHMARK_CAPTURE(BM_Encode, ascii, &AsciiPicture)->Args({80, 24, 0})->Args({200, 60, 0});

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
