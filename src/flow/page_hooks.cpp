// What the page around the program may ask of it: a read-only look at its
// screen and board for the page's tests, the order line as text for screen
// readers, and a start afresh once it has ended. Linked only into the web
// build, which exports these to the page's JavaScript.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "model.hpp"
#include "order_line.hpp"
#include "program.hpp"

// Writes, as 16 numbers from `out` on: the phase (0 start-up, 1 title,
// 2 change-over, 3 board, 4 ended), the five slider values (slider 1, the
// bottom row, first) and the ten dice faces (left and right die of slider 1
// first). Returns how many numbers it wrote.
extern "C" int tugdice_board_state(std::int32_t* out) {
  int n = 0;
  out[n++] = static_cast<std::int32_t>(tug::programPhase);
  for (const tug::Slider& slider : tug::sliders) out[n++] = slider.value;
  for (const std::int32_t face : tug::dice) out[n++] = face;
  return n;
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
