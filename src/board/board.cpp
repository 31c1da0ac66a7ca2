#include "board.hpp"

#include <algorithm>
#include <climits>

#include "board_layout.hpp"
#include "model.hpp"
#include "platform.hpp"

namespace tug {

std::optional<Picture> backgroundPicture;
std::optional<Picture> trackPicture;
std::optional<Picture> markerPicture;

using namespace board_layout;

namespace {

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
    DrawPicture(Shown(trackPicture), kTrackX, TrackY(row));
    const Slider& slider = sliders[static_cast<std::size_t>(row)];
    DrawPicture(Shown(markerPicture), MarkerX(slider), slider.markerY);
  }
  DrawAllDice();
}

// In the order of the dice array: left then right die of slider 1, and so on up.
void DrawAllDice() {
  for (int row = 0; row < kSliderCount; ++row) {
    DrawDie(kLeftDieX, DieY(row), dice[static_cast<std::size_t>(2 * row)]);
    DrawDie(kRightDieX, DieY(row), dice[static_cast<std::size_t>(2 * row + 1)]);
  }
}

}  // namespace tug
