// The minus and plus zones beside each slider's row: one step per press,
// taken after the left button is released.
#include <algorithm>

#include "model.hpp"
#include "platform.hpp"

namespace tug {

namespace {

struct Zone {
  HitBox box;
  int slider;         // index into sliders
  std::int32_t step;  // -1 minus zone, +1 plus zone
};

// Each band ends at its slider's marker row and reaches 24 pixels above it.
// The bounds are inclusive: they are the frame the background draws on the
// zone's edge pixels, so a click acts on exactly the framed pixels, as on a
// button (whose table gives the pixels just outside its frame); the art's
// tests check both against the background. Handled in this order, minus
// before plus, bottom row first.
constexpr std::array<Zone, kZoneCount> kZones = {{
    {{90, 110, 651, 675, Bounds::Inclusive}, 0, -1},
    {{930, 950, 651, 675, Bounds::Inclusive}, 0, +1},
    {{90, 110, 521, 545, Bounds::Inclusive}, 1, -1},
    {{930, 950, 521, 545, Bounds::Inclusive}, 1, +1},
    {{90, 110, 391, 415, Bounds::Inclusive}, 2, -1},
    {{930, 950, 391, 415, Bounds::Inclusive}, 2, +1},
    {{90, 110, 261, 285, Bounds::Inclusive}, 3, -1},
    {{930, 950, 261, 285, Bounds::Inclusive}, 3, +1},
    {{90, 110, 131, 155, Bounds::Inclusive}, 4, -1},
    {{930, 950, 131, 155, Bounds::Inclusive}, 4, +1},
}};

}  // namespace

const HitBox& ZoneBox(int index) { return kZones.at(static_cast<std::size_t>(index)).box; }

void AdjustSliders() {
  for (const Zone& zone : kZones) {
    if (!HitAndRelease(zone.box)) continue;
    // The zones ignore the locks: a step off an end frees the slider.
    std::int32_t& value = sliders[zone.slider].value;
    value = std::clamp(value + zone.step, kLeftEnd, kRightEnd);
  }
}

}  // namespace tug
