// The automatic roll: roll and apply until the sliders lock in a stop
// pattern, or the budget of rolls runs out.
#include "model.hpp"

namespace tug {

namespace {

constexpr std::int32_t kRollBudgetStart = 5000;
// A roll that leaves the budget below this is the last, and is not applied.
constexpr std::int32_t kRollBudgetFloor = 3;

constexpr int kPatternCount = 1 << kSliderCount;

// Indexed by the pattern read as a binary number: slider 5 is the highest
// bit, slider 1 the lowest, a slider at its right end is 1. A pattern stops
// the run when, among sliders 5 to 2, the right-locked all lie above the
// left-locked, as they stand or after one of them takes slider 1's side.
constexpr std::array<bool, kPatternCount> kStopPatterns = {
    true,  true,  true,  false,  // LLLLL LLLLR LLLRL LLLRR
    true,  false, false, false,  // LLRLL LLRLR LLRRL LLRRR
    true,  true,  false, false,  // LRLLL LRLLR LRLRL LRLRR
    false, true,  false, true,   // LRRLL LRRLR LRRRL LRRRR
    true,  true,  true,  false,  // RLLLL RLLLR RLLRL RLLRR
    true,  true,  false, true,   // RLRLL RLRLR RLRRL RLRRR
    true,  true,  true,  true,   // RRLLL RRLLR RRLRL RRLRR
    true,  true,  true,  true,   // RRRLL RRRLR RRRRL RRRRR
};

}  // namespace

bool SlidersInStopPattern() {
  int pattern = 0;
  for (int k = kSliderCount - 1; k >= 0; --k) {
    const std::int32_t value = sliders[k].value;
    if (value != kLeftEnd && value != kRightEnd) return false;
    pattern = 2 * pattern + (value == kRightEnd ? 1 : 0);
  }
  return kStopPatterns[pattern];
}

void AutoRoll() {
  rollBudget = kRollBudgetStart;
  while (true) {
    RollDice();
    --rollBudget;
    if (rollBudget < kRollBudgetFloor) return;
    ApplyDice();
    if (SlidersInStopPattern()) return;
  }
}

}  // namespace tug
