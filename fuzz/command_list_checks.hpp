#pragma once
// What every reading of a command list must give, shared by the targets that
// read it through a real file and through memory: the commands checked
// against a plain byte-by-byte reading of the line rules, then joined into
// order lines for a few slider patterns, and the drawing of them.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "command_list.hpp"
#include "model.hpp"
#include "order_line.hpp"

namespace tug::fuzzing {

// Ends the run as a finding, naming the file and line of the check.
inline void Require(bool condition, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  if (condition) return;
  std::fprintf(stderr, "check failed at %s:%d\n", file, line);
  std::abort();
}

// Lines as the rules define them: ended by byte 10, byte 0 or the end of the
// file, every byte 13 dropped, no line after a final line end.
inline std::vector<std::string> SplitLines(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\n' || data[i] == '\0') {
      lines.push_back(line);
      line.clear();
    } else if (data[i] != '\r') {
      line += static_cast<char>(data[i]);
    }
  }
  if (size > 0 && data[size - 1] != '\n' && data[size - 1] != '\0') lines.push_back(line);
  return lines;
}

inline void RequireCommandsOf(const std::vector<std::string>& lines) {
  Require(lineCount == kCommandCount + 1);
  for (int k = 0; k < kCommandCount; ++k) {
    // A short file repeats its last line; an empty one leaves "0" everywhere.
    const std::string expected =
        lines.empty() ? "0" : lines[std::min<std::size_t>(static_cast<std::size_t>(k), lines.size() - 1)];
    Require(commandList[k] == expected);
  }
}

// Slider values, bottom row first: none locked, all left, mixed with the
// bottom row free, mixed with it locked, all right (the longest line, drawn).
inline constexpr std::array<std::array<std::int32_t, kSliderCount>, 5> kSliderPatterns = {{
    {7, 7, 7, 7, 7},
    {0, 0, 0, 0, 0},
    {7, 0, 14, 1, 13},
    {14, 7, 0, 7, 14},
    {14, 14, 14, 14, 14},
}};

// The order line that the commands and the slider values give.
inline std::string ExpectedOrderLine(const std::array<std::int32_t, kSliderCount>& values) {
  std::string line;
  for (int slider = kSliderCount; slider >= 1; --slider) {
    const std::int32_t value = values[slider - 1];
    if (value != kLeftEnd && value != kRightEnd) continue;
    line += commandList[2 * (kSliderCount - slider) + (value == kRightEnd ? 1 : 0)];
    if (slider > 1) line += " and ";
  }
  return line;
}

// Leaves the longest order line built.
inline void RequireOrderLines() {
  for (const auto& pattern : kSliderPatterns) {
    for (int i = 0; i < kSliderCount; ++i) sliders[i].value = pattern[i];
    BuildOrderLine();
    Require(orderLine == ExpectedOrderLine(pattern));
  }
}

// Checks the commands that a reading of `data` has just given and the order
// lines made of them.
inline void RequireReadingOf(const std::uint8_t* data, std::size_t size) {
  RequireCommandsOf(SplitLines(data, size));
  RequireOrderLines();
}

// The labels and the longest order line, drawn: bounded by the screen
// whatever the text (the sanitizers watch every write).
inline void DrawLabelsAndOrderLine() {
  DrawCommandLabels();
  DrawOrderLine();
}

}  // namespace tug::fuzzing
