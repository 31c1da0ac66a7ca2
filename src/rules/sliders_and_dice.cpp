// The sliders and dice, their start values, and the operations of a roll.
#include <algorithm>

#include "model.hpp"

namespace tug {

namespace {

constexpr std::int32_t kMarkerX = 105;
constexpr std::int32_t kStartFace = 6;

// Bottom row first; each row is 130 pixels above the one before it.
constexpr std::array<Slider, kSliderCount> kStartSliders = {{
    {kMarkerX, 675, kMiddle},
    {kMarkerX, 545, kMiddle},
    {kMarkerX, 415, kMiddle},
    {kMarkerX, 285, kMiddle},
    {kMarkerX, 155, kMiddle},
}};

constexpr std::array<std::int32_t, kDieCount> StartDice() {
  std::array<std::int32_t, kDieCount> faces{};
  faces.fill(kStartFace);
  return faces;
}

bool IsLocked(std::int32_t value) { return value <= kLeftEnd || value >= kRightEnd; }

}  // namespace

std::array<Slider, kSliderCount> sliders = kStartSliders;
std::array<std::int32_t, kDieCount> dice = StartDice();
std::int32_t rollBudget = 0;

void RestoreModelStartValues() {
  sliders = kStartSliders;
  dice = StartDice();
  randomState = kRandomStartState;
  rollBudget = 0;
}

void RollDice() {
  for (std::int32_t& face : dice) face = RandomInt(1, 6);
}

void ApplyDice() {
  for (int k = 0; k < kSliderCount; ++k) {
    std::int32_t& value = sliders[k].value;
    if (IsLocked(value)) continue;
    // One clamp after both dice: a slider passing an end stops on it.
    value = std::clamp(value - dice[2 * k] + dice[2 * k + 1], kLeftEnd, kRightEnd);
  }
}

void RollOnce() {
  RollDice();
  ApplyDice();
}

void ResetSliders() {
  for (Slider& slider : sliders) slider.value = kMiddle;
}

}  // namespace tug
