#pragma once
// Shared helpers for the model tests: a fresh model before every test, and
// an independent reference generator for counting steps of the random source.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "model.hpp"

namespace tug::testing {

inline const std::array<std::int32_t, kDieCount> kFirstRollFaces = {3, 2, 5, 1, 4, 2, 5, 3, 3, 4};

// The plain form of the generator, with 64-bit products instead of
// Schrage's method, so it shares no code with the one under test.
inline std::int32_t ReferenceStep(std::int32_t state) {
  return static_cast<std::int32_t>(std::int64_t{state} * 48271 % 2147483647);
}

inline std::int32_t ReferenceState(std::int32_t from, long steps) {
  for (long i = 0; i < steps; ++i) from = ReferenceStep(from);
  return from;
}

// Number of steps from `from` to `to`, or -1 when not reached within `limit`.
inline long StepsBetween(std::int32_t from, std::int32_t to, long limit) {
  for (long steps = 0; steps <= limit; ++steps, from = ReferenceStep(from)) {
    if (from == to) return steps;
  }
  return -1;
}

// Locks the five sliders as a pattern of L (0) and R (14) says, written top
// row first: slider 5, 4, 3, 2, 1.
inline void SetPattern(std::string_view letters) {
  for (int k = 0; k < kSliderCount; ++k) {
    sliders[k].value = letters[kSliderCount - 1 - k] == 'R' ? kRightEnd : kLeftEnd;
  }
}

// The lock sides of the five sliders, top row first; a free slider shows as '-'.
inline std::string PatternOfSliders() {
  std::string letters;
  for (int k = kSliderCount - 1; k >= 0; --k) {
    const std::int32_t value = sliders[k].value;
    letters += value == kLeftEnd ? 'L' : value == kRightEnd ? 'R' : '-';
  }
  return letters;
}

class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override { RestoreModelStartValues(); }
};

}  // namespace tug::testing
