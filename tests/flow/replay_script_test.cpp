/*
 * Checks ParseScript on its own, without running any step. One table pairs single-line scripts
 * with the Step each must give, another pairs faulty scripts with the line the error must name,
 * and a loop over each table feeds it to the parser. A good script must give steps and no error, a
 * faulty one an error and no steps.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input.hpp"
#include "replay.hpp"

namespace tug {
namespace {

// Compares all four fields, so a table row that leaves out x and y still checks that the parser
// keeps their defaults.
bool SameStep(const Step& a, const Step& b) {
  return a.kind == b.kind && a.amount == b.amount && a.x == b.x && a.y == b.y;
}

struct GoodLine {
  const char* line;
  Step step;
};

// Several numbers sit on the limits that must still pass, such as 0 and 36000 for frames. The 0 in
// the move rows fills amount, which comes before x and y.
const GoodLine kGoodLines[] = {
    {"frames 3", {StepKind::Frames, 3}},
    {"frames 0", {StepKind::Frames, 0}},
    {"frames 36000", {StepKind::Frames, 36000}},
    {"wait 250", {StepKind::Wait, 250}},
    {"wait 600000", {StepKind::Wait, 600000}},
    {"move 433 767", {StepKind::Move, 0, 433, 767}},
    {"move -32768 32767", {StepKind::Move, 0, -32768, 32767}},
    {"down 1", {StepKind::Down, 1}},
    {"up 3", {StepKind::Up, 3}},
    {"key enter", {StepKind::KeyHit, kKeyEnter}},
    {"key escape", {StepKind::KeyHit, kKeyEscape}},
    {"close", {StepKind::Close}},
    {"unfocus", {StepKind::Unfocus}},
    {"focus", {StepKind::Focus}},
    {"  \tdown   2\t ", {StepKind::Down, 2}},
    {"up 1\r", {StepKind::Up, 1}},
};

TEST(ReplayScriptTest, EachStepWord) {
  for (const GoodLine& good : kGoodLines) {
    SCOPED_TRACE(good.line);
    const ParsedScript parsed = ParseScript(good.line);
    ASSERT_FALSE(parsed.error.has_value()) << parsed.error->message;
    ASSERT_EQ(parsed.steps.size(), 1u);
    EXPECT_TRUE(SameStep(parsed.steps[0], good.step));
  }
}

TEST(ReplayScriptTest, CommentsAndBlankLinesAreSkipped) {
  const ParsedScript parsed =
      ParseScript("# leave the title\n\n   \n  # indented comment\nkey enter\r\n\nframes 2");
  ASSERT_FALSE(parsed.error.has_value());
  ASSERT_EQ(parsed.steps.size(), 2u);
  EXPECT_TRUE(SameStep(parsed.steps[0], {StepKind::KeyHit, kKeyEnter}));
  EXPECT_TRUE(SameStep(parsed.steps[1], {StepKind::Frames, 2}));
  EXPECT_TRUE(ParseScript("").steps.empty());
}

struct BadScript {
  const char* text;
  int line;
};

const BadScript kBadScripts[] = {
    {"jump", 1},
    {"frames", 1},
    {"frames -1", 1},
    {"frames 36001", 1},
    {"frames 2 3", 1},
    {"frames 1.5", 1},
    {"frames 0x10", 1},
    {"frames 99999999999999999999999", 1},
    {"wait 600001", 1},
    {"wait ten", 1},
    {"move 1", 1},
    {"move 1 2 3", 1},
    {"move 32768 0", 1},
    {"move 0 -32769", 1},
    {"down 0", 1},
    {"down 4", 1},
    {"up", 1},
    {"key space", 1},
    {"key ENTER", 1},
    {"key", 1},
    {"close now", 1},
    {"Frames 1", 1},
    {"frames 1\n# fine\n\nkey enter\nwait\nkey escape", 5},
    {"down 1\r\nup 1\r\nup 1 #", 3},
};

TEST(ReplayScriptTest, MalformedStepNamesItsLineAndGivesNoSteps) {
  for (const BadScript& bad : kBadScripts) {
    SCOPED_TRACE(bad.text);
    const ParsedScript parsed = ParseScript(bad.text);
    ASSERT_TRUE(parsed.error.has_value());
    EXPECT_EQ(parsed.error->line, bad.line);
    EXPECT_FALSE(parsed.error->message.empty());
    // Good steps ahead of the faulty line must be dropped too.
    EXPECT_TRUE(parsed.steps.empty());
  }
}

}  // namespace
}  // namespace tug
