// The automatic roll at its longest: sliders locked in a pattern that never
// stops the run, so every run makes all 4998 rolls.
#include <benchmark/benchmark.h>

#include "model.hpp"

namespace {

constexpr int kLongestRun = 4998;

// LRRLL, top row first: sliders 5 and 2 and 1 at the left end, 4 and 3 at the right.
void LockInNonStopPattern() {
  tug::RestoreModelStartValues();
  const std::array<std::int32_t, tug::kSliderCount> values = {0, 0, 14, 14, 0};
  for (int k = 0; k < tug::kSliderCount; ++k) tug::sliders[k].value = values[k];
}

void BM_AutoRollLongestRun(benchmark::State& state) {
  for (auto _ : state) {
    LockInNonStopPattern();
    tug::AutoRoll();
    benchmark::DoNotOptimize(tug::dice);
  }
  state.SetItemsProcessed(state.iterations() * kLongestRun);
}
BENCHMARK(BM_AutoRollLongestRun)->Unit(benchmark::kMicrosecond);

// Baseline: the same number of dice rolls alone, without applying them or
// testing for a stop.
void BM_RollDiceOnly(benchmark::State& state) {
  for (auto _ : state) {
    LockInNonStopPattern();
    for (int roll = 0; roll < kLongestRun; ++roll) tug::RollDice();
    benchmark::DoNotOptimize(tug::dice);
  }
  state.SetItemsProcessed(state.iterations() * kLongestRun);
}
BENCHMARK(BM_RollDiceOnly)->Unit(benchmark::kMicrosecond);

// An hour of rested board frames, one draw each, made in one jump; beside
// the same draws made one at a time, which is what making the frames would
// have cost the random source alone.
constexpr std::int64_t kHourOfBoardFrames = 60 * 60 * 60;

void BM_SkipAnHourOfDraws(benchmark::State& state) {
  for (auto _ : state) {
    tug::SkipRandomDraws(kHourOfBoardFrames);
    benchmark::DoNotOptimize(tug::randomState);
  }
}
BENCHMARK(BM_SkipAnHourOfDraws)->Unit(benchmark::kMicrosecond);

void BM_DrawAnHourOneAtATime(benchmark::State& state) {
  for (auto _ : state) {
    for (std::int64_t i = 0; i < kHourOfBoardFrames; ++i) tug::RandomUnit();
    benchmark::DoNotOptimize(tug::randomState);
  }
}
BENCHMARK(BM_DrawAnHourOneAtATime)->Unit(benchmark::kMicrosecond);

}  // namespace
