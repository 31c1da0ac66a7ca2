// The board frame as the program pays for it: composed, drawn again where it
// differs from the frame before, and handed to a screen that copies what
// changed (the virtual screen, which copies the changed rectangles as the SDL
// backend copies them into the window's surface). Beside the frames that
// change: one that changes nothing, one where a single die shows a new face,
// a roll (every die and the free markers), and every frame drawn and copied
// whole as the program did before it tracked changes. Each is measured with
// the caches warm from the frame before, and cold.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "board_scene.hpp"
#include "model.hpp"
#include "platform.hpp"
#include "virtual_backend.hpp"

namespace tug::bench {
namespace {

enum class Change { Nothing, OneDie, Roll, Whole };

struct ModelState {
  std::array<Slider, kSliderCount> sliders;
  std::array<std::int32_t, kDieCount> dice;
};

// The two states a frame alternates between, the one it starts in first.
struct Alternation {
  ModelState a, b;
};

Alternation AlternationFor(Change change) {
  Alternation states{{sliders, dice}, {sliders, dice}};
  if (change == Change::OneDie) states.b.dice[4] = states.a.dice[4] % 6 + 1;
  if (change == Change::Roll) {
    RollOnce();
    states.b = {sliders, dice};
  }
  return states;
}

void PutInPlace(const ModelState& state) {
  sliders = state.sliders;
  dice = state.dice;
}

void BM_PresentedBoardFrame(benchmark::State& state, Change change, bool cold) {
  SetUpBoardScene();
  VirtualBackend screen;
  UseBackend(&screen);
  if (!OpenDisplay()) {
    state.SkipWithError("the virtual screen did not open");
    return;
  }
  SetDamageTracking(change != Change::Whole);
  const Alternation states = AlternationFor(change);
  PutInPlace(states.a);
  // The first frame is whole, and the second one too: from it on pictures
  // are tinted by the dice's colour.
  for (int frame = 0; frame < 2; ++frame) {
    ComposeBoardFrame();
    Flip();
  }
  bool second = false;
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      ColdCaches();
      state.ResumeTiming();
    }
    second = !second;
    PutInPlace(second ? states.b : states.a);
    ComposeBoardFrame();
    Flip();
  }
  benchmark::DoNotOptimize(screen.LastFrame().data());
  SetDamageTracking(true);
  UseBackend(nullptr);
}
BENCHMARK_CAPTURE(BM_PresentedBoardFrame, nothing_changes, Change::Nothing, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PresentedBoardFrame, nothing_changes_cold, Change::Nothing, true)->Unit(benchmark::kMicrosecond)->Iterations(kColdFrames);
BENCHMARK_CAPTURE(BM_PresentedBoardFrame, one_die, Change::OneDie, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PresentedBoardFrame, one_die_cold, Change::OneDie, true)->Unit(benchmark::kMicrosecond)->Iterations(kColdFrames);
BENCHMARK_CAPTURE(BM_PresentedBoardFrame, roll, Change::Roll, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PresentedBoardFrame, roll_cold, Change::Roll, true)->Unit(benchmark::kMicrosecond)->Iterations(kColdFrames);
BENCHMARK_CAPTURE(BM_PresentedBoardFrame, whole, Change::Whole, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PresentedBoardFrame, whole_cold, Change::Whole, true)->Unit(benchmark::kMicrosecond)->Iterations(kColdFrames);

}  // namespace
}  // namespace tug::bench
