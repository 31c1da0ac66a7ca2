// A read-only look at the program for the page's tests: which screen it is on
// and the board as the model holds it. Linked only into the web build, which
// exports it to the page's JavaScript.
#include <cstdint>

#include "model.hpp"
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
