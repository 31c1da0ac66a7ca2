#include "board.hpp"

#include <algorithm>
#include <array>
#include <climits>

#include "model.hpp"
#include "platform.hpp"

namespace tug {

std::optional<Picture> backgroundPicture;
std::optional<Picture> trackPicture;
std::optional<Picture> markerPicture;

namespace {

// Slider 1's row; every row above it lies kRowStep pixels higher.
constexpr int kRowStep = 130;
constexpr int kTrackX = 49;
constexpr int kBottomTrackY = 600;
constexpr int kLeftDieX = 52;
constexpr int kRightDieX = 939;
constexpr int kBottomDieY = 603;
constexpr int kMarkerStep = 57;

const Picture* Shown(const std::optional<Picture>& picture) { return picture ? &*picture : nullptr; }

// The model keeps `value` within 0..14; the sum is formed wide anyway so that
// no value, however wrong, makes the arithmetic overflow.
int MarkerX(const Slider& slider) {
  const long long x = static_cast<long long>(slider.markerX) + static_cast<long long>(kMarkerStep) * slider.value;
  return static_cast<int>(std::clamp<long long>(x, INT_MIN, INT_MAX));
}

}  // namespace

// The order of the draws is the stacking order: each slider's marker lies over
// its own track, and the dice over everything.
void DrawBoard() {
  DrawPicture(Shown(backgroundPicture), 0, 0);
  for (int row = 0; row < kSliderCount; ++row) {
    DrawPicture(Shown(trackPicture), kTrackX, kBottomTrackY - kRowStep * row);
    const Slider& slider = sliders[static_cast<std::size_t>(row)];
    DrawPicture(Shown(markerPicture), MarkerX(slider), slider.markerY);
  }
  DrawAllDice();
}

// In the order of the dice array: left then right die of slider 1, and so on up.
void DrawAllDice() {
  for (int row = 0; row < kSliderCount; ++row) {
    const int y = kBottomDieY - kRowStep * row;
    DrawDie(kLeftDieX, y, dice[static_cast<std::size_t>(2 * row)]);
    DrawDie(kRightDieX, y, dice[static_cast<std::size_t>(2 * row + 1)]);
  }
}

}  // namespace tug
