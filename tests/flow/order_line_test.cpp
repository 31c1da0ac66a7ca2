#include "order_line.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "canvas.hpp"
#include "command_list.hpp"
#include "font.hpp"
#include "model.hpp"
#include "platform.hpp"
#include "program.hpp"
#include "text_file.hpp"

namespace tug {
namespace {

constexpr std::int32_t L = kLeftEnd;
constexpr std::int32_t R = kRightEnd;

void SetSliders(const std::array<std::int32_t, kSliderCount>& values) {
  for (int i = 0; i < kSliderCount; ++i) sliders[i].value = values[i];
}

void NameCommands() {
  for (int k = 0; k < kCommandCount; ++k) commandList[k] = std::string("c").append(std::to_string(k + 1));
}

struct OrderCase {
  const char* name;
  std::array<std::int32_t, kSliderCount> values;  // slider 1 (bottom) first
  const char* text;
};

constexpr OrderCase kOrderCases[] = {
    {"NothingLocked", {7, 7, 7, 7, 7}, "A.I. Output = ''"},
    {"FreeValuesNextToTheEnds", {1, 13, 1, 13, 7}, "A.I. Output = ''"},
    {"OnlyBottomAtLeft", {L, 7, 7, 7, 7}, "A.I. Output = 'c9'"},
    {"OnlyBottomAtRight", {R, 7, 7, 7, 7}, "A.I. Output = 'c10'"},
    {"OnlyTopAtLeftKeepsItsSeparator", {7, 7, 7, 7, L}, "A.I. Output = 'c1 and '"},
    {"Slider4RightAndSlider2Left", {7, L, 7, R, 7}, "A.I. Output = 'c4 and c7 and '"},
    {"AllRight", {R, R, R, R, R}, "A.I. Output = 'c2 and c4 and c6 and c8 and c10'"},
    {"AllLeft", {L, L, L, L, L}, "A.I. Output = 'c1 and c3 and c5 and c7 and c9'"},
    {"MixedTopRowFirst", {L, R, 3, L, R}, "A.I. Output = 'c2 and c3 and c8 and c9'"},
};

class OrderLineTest : public ::testing::Test {
 protected:
  void SetUp() override { RestoreProgramStartValues(); }
};

TEST_F(OrderLineTest, SliderValuesToText) {
  NameCommands();
  for (const OrderCase& c : kOrderCases) {
    SCOPED_TRACE(c.name);
    SetSliders(c.values);
    BuildOrderLine();
    EXPECT_EQ(OrderLineText(), c.text);
  }
}

TEST_F(OrderLineTest, EmptyCommandsLeaveOnlyTheirSeparators) {
  SetSliders({7, 7, L, 7, 7});
  BuildOrderLine();
  EXPECT_EQ(orderLine, " and ");
  SetSliders({R, 7, L, 7, 7});
  BuildOrderLine();
  EXPECT_EQ(OrderLineText(), "A.I. Output = ' and '");
}

TEST_F(OrderLineTest, RebuiltFromScratchEveryTime) {
  NameCommands();
  SetSliders({L, L, L, L, L});
  BuildOrderLine();
  SetSliders({7, 7, 7, 7, 7});
  BuildOrderLine();
  EXPECT_EQ(orderLine, "");
}

// Pixels of the screen drawn by `draw`, starting from black in the colour given.
template <typename Draw>
std::vector<std::uint32_t> Drawn(Rgb colour, Draw draw) {
  Canvas& canvas = TheCanvas();
  canvas.Cls();
  canvas.SetColor(colour.r, colour.g, colour.b);
  draw(canvas);
  return std::vector<std::uint32_t>(canvas.Data(), canvas.Data() + kScreenWidth * kScreenHeight);
}

struct LabelPosition {
  int x;
  int y;
};
// Command k + 1 stands at the end of its slider: left ends at x 49, right
// ends at x 809, the top row at y 60 and each lower row 130 further down.
constexpr LabelPosition kLabelPositions[kCommandCount] = {
    {49, 60}, {809, 60}, {49, 190}, {809, 190}, {49, 320},
    {809, 320}, {49, 450}, {809, 450}, {49, 580}, {809, 580},
};

TEST_F(OrderLineTest, LabelsStandAtTheirSliderEndsInTheColourInEffect) {
  for (int k = 0; k < kCommandCount; ++k) commandList[k] = std::string(1, static_cast<char>('A' + k));
  const Rgb colour{250, 250, 250};
  const auto labels = Drawn(colour, [](Canvas&) { DrawCommandLabels(); });
  const auto expected = Drawn(colour, [](Canvas& canvas) {
    for (int k = 0; k < kCommandCount; ++k) {
      canvas.DrawText(commandList[k], kLabelPositions[k].x, kLabelPositions[k].y);
    }
  });
  EXPECT_TRUE(labels == expected);
  EXPECT_NE(std::count(labels.begin(), labels.end(), PackRgb(colour)), 0);
}

TEST_F(OrderLineTest, OrderLineIsDrawnAtTenTenAndRemembered) {
  NameCommands();
  SetSliders({L, 7, 7, 7, 7});
  BuildOrderLine();
  const Rgb colour{12, 200, 99};
  const auto drawn = Drawn(colour, [](Canvas&) { DrawOrderLine(); });
  const auto expected = Drawn(colour, [](Canvas& canvas) { canvas.DrawText("A.I. Output = 'c9'", 10, 10); });
  EXPECT_TRUE(drawn == expected);
  EXPECT_TRUE(orderLineDrawn);
}

// The order line is drawn in pieces; skipped bytes inside a command and text
// running off the right edge must look exactly as the joined line would.
TEST_F(OrderLineTest, OrderLineInPiecesLooksLikeTheJoinedText) {
  const std::string withSkippedBytes = "caf\xc3\xa9\tbar";
  const std::string offTheEdge(200, 'W');
  for (const std::string& command : {withSkippedBytes, offTheEdge}) {
    for (auto& text : commandList) text = command;
    SetSliders({R, 7, L, 7, 7});
    BuildOrderLine();
    const Rgb colour{250, 250, 250};
    const auto drawn = Drawn(colour, [](Canvas&) { DrawOrderLine(); });
    const auto expected = Drawn(colour, [](Canvas& canvas) { canvas.DrawText(OrderLineText(), 10, 10); });
    EXPECT_TRUE(drawn == expected) << command;
  }
}

// The right edge of a text drawn from x: every character with a glyph takes
// one cell, the others no room.
int TextEnd(std::string_view text, int x) {
  return x + kGlyphWidth * static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) {
           return HasGlyph(static_cast<unsigned char>(c));
         }));
}

// The default art/list.txt shows whole on the screen: each of its 3^5 order
// lines (each slider free, at its left end or at its right end) ends at or
// before the screen's right edge, every right label too, and a left label
// ends before the right label of its row begins.
TEST_F(OrderLineTest, EveryOrderLineAndLabelOfTheDefaultListFits) {
  const auto file = TextFile::Open(TUGDICE_ART_DIR "/list.txt");
  ASSERT_NE(file, nullptr);
  ReadCommandListFrom(*file);
  for (int k = 0; k < kCommandCount; ++k) {
    ASSERT_FALSE(commandList[k].empty()) << "command " << k + 1;
    const int limit = k % 2 == 0 ? kLabelPositions[k + 1].x : kScreenWidth;
    EXPECT_LE(TextEnd(commandList[k], kLabelPositions[k].x), limit) << commandList[k];
  }
  constexpr std::int32_t kStates[] = {7, L, R};
  for (int combination = 0; combination < 243; ++combination) {
    std::array<std::int32_t, kSliderCount> values{};
    for (int i = 0, rest = combination; i < kSliderCount; ++i, rest /= 3) values[i] = kStates[rest % 3];
    SetSliders(values);
    BuildOrderLine();
    const std::string text = OrderLineText();
    EXPECT_LE(TextEnd(text, 10), kScreenWidth) << text;
  }
}

}  // namespace
}  // namespace tug
