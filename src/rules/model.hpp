#pragma once
// The game model: five sliders, ten dice, the one random source, and the
// operations that change them. Program-wide state, one instance of each.
#include <array>
#include <cstdint>

namespace tug {

struct HitBox;

struct Slider {
  std::int32_t markerX;
  std::int32_t markerY;
  std::int32_t value;  // 0 locked left, 1..13 free, 14 locked right
};

inline constexpr int kSliderCount = 5;
inline constexpr int kDieCount = 10;
inline constexpr std::int32_t kLeftEnd = 0;
inline constexpr std::int32_t kRightEnd = 14;
inline constexpr std::int32_t kMiddle = 7;
inline constexpr std::int32_t kRandomStartState = 4660;

// sliders[0] is slider 1, the bottom row; sliders[4] is slider 5, the top row.
extern std::array<Slider, kSliderCount> sliders;
// dice[2k] is the left die of slider k + 1, dice[2k + 1] its right die.
extern std::array<std::int32_t, kDieCount> dice;
extern std::int32_t randomState;
extern std::int32_t rollBudget;

// Puts every variable above back to its start value, as a fresh program has it.
void RestoreModelStartValues();

// A double in [0, 1) from two generator steps: bits 2..28 of the first state
// above bits 3..28 of the second, exact in double precision.
double RandomUnit();
// A uniform integer between the bounds, in either order; always two generator steps.
std::int32_t RandomInt(std::int32_t low, std::int32_t high);
// Advances the random source as `draws` draws would (any number, 0 and more),
// in one jump: n generator steps multiply the state by 48271^n modulo
// 2^31 - 1, a power made by repeated squaring. A frame that is rested rather
// than run makes its draws this way.
void SkipRandomDraws(std::int64_t draws);

void RollDice();
void ApplyDice();
void RollOnce();
void ResetSliders();
// The ten minus and plus zones; reads the input queries of the platform.
void AdjustSliders();
// The minus and plus zones' boxes, as AdjustSliders tests them (index 0 to
// kZoneCount - 1, in its order): the page takes a touch near one as on it.
inline constexpr int kZoneCount = 2 * kSliderCount;
const HitBox& ZoneBox(int index);
void AutoRoll();
// True when every slider is locked and their lock sides form a pattern on
// which AutoRoll stops.
bool SlidersInStopPattern();

}  // namespace tug
