// The cost of a frame against the least any frame can cost: clearing the
// screen and copying one screen-sized picture into it. These frames are
// composed and drawn whole, with no screen to present them on; what a
// presented frame costs is in presented_frame_bench.cpp.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "board.hpp"
#include "board_layout.hpp"
#include "board_scene.hpp"
#include "canvas.hpp"
#include "model.hpp"
#include "order_line.hpp"
#include "platform.hpp"

namespace tug::bench {
namespace {

constexpr std::size_t kFramePixels = std::size_t{kScreenWidth} * kScreenHeight;
constexpr std::size_t kFrameBytes = kFramePixels * sizeof(std::uint32_t);

// The same memory the board frame uses: the screen, and the background
// picture as the source of the copy. Cold, 64 MB of other memory are written
// before each frame, outside the timing.
void BaselineFrames(benchmark::State& state, bool cold) {
  SetUpBoardScene();
  if (!backgroundPicture || backgroundPicture->argb.size() != kFramePixels) {
    state.SkipWithError("the default background is not a whole screen");
    return;
  }
  std::uint32_t* frame = TheCanvas().Data();
  const std::uint32_t* picture = backgroundPicture->argb.data();
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      ColdCaches();
      state.ResumeTiming();
    }
    std::memset(frame, 0, kFrameBytes);
    std::memcpy(frame, picture, kFrameBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFrameBytes));
}
void BM_BaselineMemsetMemcpy(benchmark::State& state) { BaselineFrames(state, false); }
void BM_BaselineMemsetMemcpyCold(benchmark::State& state) { BaselineFrames(state, true); }
BENCHMARK(BM_BaselineMemsetMemcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BaselineMemsetMemcpyCold)->Unit(benchmark::kMicrosecond)->Iterations(kColdFrames);

// A screen as the program composes it each frame, from the state it is in.
struct Screen {
  void (*setUp)();
  void (*compose)();
};

void BM_Frame(benchmark::State& state, Screen screen) {
  screen.setUp();
  for (auto _ : state) {
    screen.compose();
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(TheCanvas().Data());
}
BENCHMARK_CAPTURE(BM_Frame, title, Screen{SetUpTitleScene, ComposeTitleFrame})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Frame, board, Screen{SetUpBoardScene, ComposeBoardFrame})->Unit(benchmark::kMicrosecond);

// The board frame's parts, each timed on its own over a composed frame, to
// show where a frame's time goes.
enum class Part { Clear, Background, Tracks, Dice, Text };

void DrawPart(Part part) {
  using namespace board_layout;
  switch (part) {
    case Part::Clear:
      Cls();
      break;
    case Part::Background:
      DrawPicture(&*backgroundPicture, 0, 0);
      break;
    case Part::Tracks:
      for (int row = 0; row < kSliderCount; ++row) DrawPicture(&*trackPicture, kTrackX, TrackY(row));
      break;
    case Part::Dice:
      DrawAllDice();
      break;
    case Part::Text:
      DrawCommandLabels();
      DrawOrderLine();
      break;
  }
}

void BM_BoardFramePart(benchmark::State& state, Part part) {
  SetUpBoardScene();
  for (auto _ : state) {
    DrawPart(part);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(TheCanvas().Data());
}
BENCHMARK_CAPTURE(BM_BoardFramePart, clear, Part::Clear)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BoardFramePart, background, Part::Background)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BoardFramePart, tracks, Part::Tracks)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BoardFramePart, dice, Part::Dice)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BoardFramePart, text, Part::Text)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tug::bench
