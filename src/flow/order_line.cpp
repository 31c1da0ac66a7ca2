#include "order_line.hpp"

#include <array>

#include "command_list.hpp"
#include "model.hpp"
#include "platform.hpp"

namespace tug {

std::string orderLine;
bool orderLineDrawn = false;

namespace {

struct TextPosition {
  int x;
  int y;
};

// Command k stands at the end of its slider that selects it: odd commands at
// the left, even ones at the right, the top row first.
constexpr std::array<TextPosition, kCommandCount> kLabelPositions = {{
    {49, 60}, {809, 60},    // slider 5
    {49, 190}, {809, 190},  // slider 4
    {49, 320}, {809, 320},  // slider 3
    {49, 450}, {809, 450},  // slider 2
    {49, 580}, {809, 580},  // slider 1
}};

constexpr const char* kOrderPrefix = "A.I. Output = '";
constexpr const char* kOrderSuffix = "'";
constexpr const char* kSeparator = " and ";
constexpr TextPosition kOrderLinePosition = {10, 10};

}  // namespace

void DrawCommandLabels() {
  for (int k = 0; k < kCommandCount; ++k) {
    DrawText(commandList[k], kLabelPositions[k].x, kLabelPositions[k].y);
  }
}

// Top row first. Every slider but the bottom one follows its command with the
// separator, so a line whose bottom slider is free ends with " and ".
void BuildOrderLine() {
  orderLine.clear();
  for (int slider = kSliderCount; slider >= 1; --slider) {
    const std::int32_t value = sliders[slider - 1].value;
    const int leftCommand = 2 * (kSliderCount - slider);
    const char* separator = slider > 1 ? kSeparator : "";
    if (value == kLeftEnd) {
      orderLine += commandList[leftCommand];
      orderLine += separator;
    } else if (value == kRightEnd) {
      orderLine += commandList[leftCommand + 1];
      orderLine += separator;
    }
  }
}

std::string OrderLineText() { return kOrderPrefix + orderLine + kOrderSuffix; }

// Drawn piece by piece rather than joined, so that long commands are not
// copied once more in every frame just to be drawn.
void DrawOrderLine() {
  int x = kOrderLinePosition.x;
  for (const std::string_view piece : {std::string_view(kOrderPrefix), std::string_view(orderLine),
                                       std::string_view(kOrderSuffix)}) {
    x = DrawText(piece, x, kOrderLinePosition.y);
  }
  orderLineDrawn = true;
}

}  // namespace tug
