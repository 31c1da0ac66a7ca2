// What the page around the program may ask of it: a read-only look at its
// screen and board for the page's tests, the order line as text for screen
// readers, and a start afresh once it has ended. Linked only into the web
// build, which exports these to the page's JavaScript.
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "browser_backend.hpp"
#include "canvas.hpp"
#include "model.hpp"
#include "order_line.hpp"
#include "platform.hpp"
#include "program.hpp"

namespace {

// Where each part of the board state lies among the numbers
// tugdice_board_state writes.
constexpr int kPhaseAt = 0;
constexpr int kSlidersAt = kPhaseAt + 1;
constexpr int kDiceAt = kSlidersAt + tug::kSliderCount;
constexpr int kBoardStateInts = kDiceAt + tug::kDieCount;
static_assert(static_cast<int>(tug::ProgramPhase::Ended) == 4, "the phases' names below follow ProgramPhase");

// Module.boardStateLayout: where the page finds each part of the board state,
// and the names of the phases, as the program writes them.
EM_JS(void, tug_tell_board_state_layout, (int ints, int phaseAt, int slidersAt, int sliders, int diceAt, int dice), {
  Module.boardStateLayout = {
    ints: ints,
    phaseAt: phaseAt,
    slidersAt: slidersAt,
    sliders: sliders,
    diceAt: diceAt,
    dice: dice,
    phases: ["start-up", "title", "change-over", "board", "ended"],
  };
});

// Told once, as the WebAssembly starts, before the page can ask for the state.
[[maybe_unused]] const bool layoutTold = [] {
  tug_tell_board_state_layout(kBoardStateInts, kPhaseAt, kSlidersAt, tug::kSliderCount, kDiceAt, tug::kDieCount);
  return true;
}();

// Module.seamConstants: what crosses the seam as numbers, from the program's
// own constants, so that neither the page nor browser_backend.js writes them:
// the picture's size, and the numbers each queued input event takes.
EM_JS(void, tug_tell_seam_constants, (int width, int height, int eventInts), {
  Module.seamConstants = {width: width, height: height, eventInts: eventInts};
});

[[maybe_unused]] const bool constantsTold = [] {
  tug_tell_seam_constants(tug::kScreenWidth, tug::kScreenHeight, tug::kPageEventInts);
  return true;
}();

// Module.boardTargets: the pixels each of the board's buttons and zones acts
// on, {left, right, top, bottom} each (first and last column and row), from
// the tables the board tests them by. The page takes a touch that lands just
// beside one as landing on it.
EM_JS(void, tug_tell_board_targets, (const int* pixels, int count), {
  var targets = [];
  for (var i = 0; i < count; ++i) {
    var at = (pixels >> 2) + 4 * i;
    targets.push({left: HEAP32[at], right: HEAP32[at + 1], top: HEAP32[at + 2], bottom: HEAP32[at + 3]});
  }
  Module.boardTargets = targets;
});

[[maybe_unused]] const bool targetsTold = [] {
  constexpr int kTargets = tug::kButtonCount + tug::kZoneCount;
  std::array<int, 4 * kTargets> numbers{};
  for (int i = 0; i < kTargets; ++i) {
    const tug::HitPixels p = tug::PixelsOf(i < tug::kButtonCount ? tug::ButtonBox(i) : tug::ZoneBox(i - tug::kButtonCount));
    const auto at = static_cast<std::size_t>(4 * i);
    numbers[at] = p.left;
    numbers[at + 1] = p.right;
    numbers[at + 2] = p.top;
    numbers[at + 3] = p.bottom;
  }
  tug_tell_board_targets(numbers.data(), kTargets);
  return true;
}();

}  // namespace

// Writes, as Module.boardStateLayout.ints numbers from `out` on: the phase
// (ProgramPhase: 0 start-up, 1 title, 2 change-over, 3 board, 4 ended), the
// five slider values (slider 1, the bottom row, first) and the ten dice faces
// (left and right die of slider 1 first). Returns how many numbers it wrote.
extern "C" int tugdice_board_state(std::int32_t* out) {
  out[kPhaseAt] = static_cast<std::int32_t>(tug::programPhase);
  for (int i = 0; i < tug::kSliderCount; ++i) out[kSlidersAt + i] = tug::sliders[static_cast<std::size_t>(i)].value;
  for (int i = 0; i < tug::kDieCount; ++i) out[kDiceAt + i] = tug::dice[static_cast<std::size_t>(i)];
  return kBoardStateInts;
}

// Copies as much of the order line as drawn (prefix, commands, closing quote;
// the bytes of the command list as they are) as fits in `capacity` bytes at
// `out`, and returns its whole length, so that a caller given more than it
// made room for can ask again.
extern "C" int tugdice_order_line(char* out, int capacity) {
  const std::string line = tug::OrderLineText();
  const std::size_t room = static_cast<std::size_t>(std::max(capacity, 0));
  if (out != nullptr) std::memcpy(out, line.data(), std::min(line.size(), room));
  return static_cast<int>(std::min<std::size_t>(line.size(), INT32_MAX));
}

// Puts every program-wide value back to its start, so that main, called again
// once it has returned, starts afresh at the title screen.
extern "C" void tugdice_restore_start_values() { tug::RestoreProgramStartValues(); }
