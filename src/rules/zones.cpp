// The minus and plus zones beside each slider's row: one step per press,
// taken after the left button is released.
#include <algorithm>

#include "model.hpp"
#include "platform.hpp"

namespace tug {

namespace {

constexpr int kLeftButton = 1;

struct Zone {
  int left, right, top, bottom;  // inclusive bounds
  int slider;                    // index into sliders
  std::int32_t step;             // -1 minus zone, +1 plus zone
};

// Each band ends at its slider's marker row and reaches 24 pixels above it.
// Handled in this order, minus before plus, bottom row first.
constexpr std::array<Zone, 2 * kSliderCount> kZones = {{
    {90, 110, 651, 675, 0, -1},
    {930, 950, 651, 675, 0, +1},
    {90, 110, 521, 545, 1, -1},
    {930, 950, 521, 545, 1, +1},
    {90, 110, 391, 415, 2, -1},
    {930, 950, 391, 415, 2, +1},
    {90, 110, 261, 285, 3, -1},
    {930, 950, 261, 285, 3, +1},
    {90, 110, 131, 155, 4, -1},
    {930, 950, 131, 155, 4, +1},
}};

// Each pointer query reads the position anew and is made only when the
// tests before it passed.
bool IsHit(const Zone& zone) {
  return MouseDown(kLeftButton) && MouseX() >= zone.left && MouseX() <= zone.right &&
         MouseY() >= zone.top && MouseY() <= zone.bottom;
}

void WaitForRelease() {
  while (MouseDown(kLeftButton)) {
  }
}

}  // namespace

void AdjustSliders() {
  for (const Zone& zone : kZones) {
    if (!IsHit(zone)) continue;
    WaitForRelease();
    // The zones ignore the locks: a step off an end frees the slider.
    std::int32_t& value = sliders[zone.slider].value;
    value = std::clamp(value + zone.step, kLeftEnd, kRightEnd);
  }
}

}  // namespace tug
