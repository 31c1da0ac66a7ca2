#pragma once
// The command labels at the slider ends and the order line at the top.
#include <string>

namespace tug {

// The commands of the locked sliders with their separators, without the
// prefix and the closing quote.
extern std::string orderLine;
// Whether a board frame has drawn the order line yet.
extern bool orderLineDrawn;

void DrawCommandLabels();
void BuildOrderLine();
// The order line as drawn: prefix, orderLine, closing quote.
std::string OrderLineText();
void DrawOrderLine();

}  // namespace tug
