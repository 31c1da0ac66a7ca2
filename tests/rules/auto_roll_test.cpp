/*
 * Pins down when the automatic run stops and what it leaves behind. The stop test is checked
 * against two separately written lists over all 32 locked patterns, then with free sliders. The
 * run itself is checked through the shared sliders, dice, roll budget and random state, which the
 * fixture restores before each test. Each roll draws ten dice at two generator steps apiece, so 20
 * steps of the random state mean one roll.
 */
#include <algorithm>
#include <array>
#include <string_view>

#include "model_fixture.hpp"

namespace tug::testing {
namespace {

using AutoRollTest = ModelTest;

struct PatternRow {
  std::string_view letters;  // sliders 5 4 3 2 1
  bool stops;
};

const std::array<PatternRow, 32> kPatternTable = {{
    {"LLLLL", true},  {"LLLLR", true},  {"LLLRL", true},  {"LLLRR", false},
    {"LLRLL", true},  {"LLRLR", false}, {"LLRRL", false}, {"LLRRR", false},
    {"LRLLL", true},  {"LRLLR", true},  {"LRLRL", false}, {"LRLRR", false},
    {"LRRLL", false}, {"LRRLR", true},  {"LRRRL", false}, {"LRRRR", true},
    {"RLLLL", true},  {"RLLLR", true},  {"RLLRL", true},  {"RLLRR", false},
    {"RLRLL", true},  {"RLRLR", true},  {"RLRRL", false}, {"RLRRR", true},
    {"RRLLL", true},  {"RRLLR", true},  {"RRLRL", true},  {"RRLRR", true},
    {"RRRLL", true},  {"RRRLR", true},  {"RRRRL", true},  {"RRRRR", true},
}};

// The stop test as a chain of fifty exact matches, five groups of ten.
const std::array<std::string_view, 50> kStopChain = {
    "LLLLL", "RLLLL", "RRLLL", "RRRLL", "RRRRL", "LLLLR", "RLLLR", "RRLLR", "RRRLR", "RRRRR",
    "LLLLL", "RLLLL", "RRLLL", "RRRLL", "RRRLR", "LLLRL", "RLLRL", "RRLRL", "RRRRL", "RRRRR",
    "LLLLL", "RLLLL", "RRLLL", "RRLLR", "RRLRR", "LLRLL", "RLRLL", "RRRLL", "RRRLR", "RRRRR",
    "LLLLL", "RLLLL", "RLLLR", "RLRLR", "RLRRR", "LRLLL", "RRLLL", "RRLLR", "RRRLR", "RRRRR",
    "LLLLL", "LLLLR", "LRLLR", "LRRLR", "LRRRR", "RLLLL", "RLLLR", "RRLLR", "RRRLR", "RRRRR",
};

TEST_F(AutoRollTest, StopTestFollowsThePatternTable) {
  for (const PatternRow& row : kPatternTable) {
    SetPattern(row.letters);
    EXPECT_EQ(SlidersInStopPattern(), row.stops) << row.letters;
  }
  // Guards the table itself against a mistyped row.
  EXPECT_EQ(std::count_if(kPatternTable.begin(), kPatternTable.end(),
                          [](const PatternRow& row) { return row.stops; }),
            22);
}

TEST_F(AutoRollTest, StopTestAgreesWithTheChainOfFifty) {
  for (const PatternRow& row : kPatternTable) {
    // The chain repeats patterns, so its fifty entries name only 22 different ones; a search for
    // membership is all that counts.
    const bool inChain = std::find(kStopChain.begin(), kStopChain.end(), row.letters) != kStopChain.end();
    SetPattern(row.letters);
    EXPECT_EQ(SlidersInStopPattern(), inChain) << row.letters;
  }
}

TEST_F(AutoRollTest, AnyFreeSliderFailsTheStopTest) {
  for (const PatternRow& row : kPatternTable) {
    for (int k = 0; k < kSliderCount; ++k) {
      // The two values next to the ends and the middle: a slider one short of locking must still
      // count as free.
      for (std::int32_t free : {1, 7, 13}) {
        // Set again for each value, because the line below overwrites one slider.
        SetPattern(row.letters);
        sliders[k].value = free;
        EXPECT_FALSE(SlidersInStopPattern()) << row.letters << " with slider " << k + 1 << " at " << free;
      }
    }
  }
}

TEST_F(AutoRollTest, FromTheMiddleTheRunLocksInRRLLRAfter22Rolls) {
  AutoRoll();
  EXPECT_EQ(PatternOfSliders(), "RRLLR");
  const std::array<std::int32_t, kDieCount> lastFaces = {1, 4, 3, 2, 6, 5, 3, 1, 1, 4};
  EXPECT_EQ(dice, lastFaces);
  // The budget starts at 5000 and loses one a roll: 5000 - 22 = 4978. The steps agree: 22 * 20 =
  // 440.
  EXPECT_EQ(rollBudget, 4978);
  EXPECT_EQ(StepsBetween(kRandomStartState, randomState, 100000), 440);
}

TEST_F(AutoRollTest, TheRunIsTheSameAsRollsOfTheRollButton) {
  AutoRoll();
  const auto afterRun = sliders;
  const auto diceAfterRun = dice;

  // Puts the random state back too, so the single rolls draw the same faces as the run.
  RestoreModelStartValues();
  for (int roll = 1; roll < 22; ++roll) RollOnce();
  // Slider 1 is the last to lock: at 13 before the 22nd roll, which shows 1 and 4.
  EXPECT_EQ(sliders[0].value, 13);
  RollOnce();
  for (int k = 0; k < kSliderCount; ++k) EXPECT_EQ(sliders[k].value, afterRun[k].value);
  EXPECT_EQ(dice, diceAfterRun);
}

TEST_F(AutoRollTest, AStopPatternBeforeTheClickStillGetsOneRoll) {
  for (std::string_view pattern : {"LLLLL", "LRRLR"}) {
    RestoreModelStartValues();
    SetPattern(pattern);
    AutoRoll();
    // The first roll's faces show that the run rolls before it tests the pattern.
    EXPECT_EQ(dice, kFirstRollFaces) << pattern;
    EXPECT_EQ(rollBudget, 4999);
    EXPECT_EQ(StepsBetween(kRandomStartState, randomState, 100), 20);
    EXPECT_EQ(PatternOfSliders(), pattern);
  }
}

TEST_F(AutoRollTest, ASecondClickAfterAStopChangesOnlyTheDice) {
  AutoRoll();
  const auto afterFirst = sliders;
  const std::int32_t stateAfterFirst = randomState;
  AutoRoll();
  for (int k = 0; k < kSliderCount; ++k) EXPECT_EQ(sliders[k].value, afterFirst[k].value);
  // Not 4977: each run starts from a full budget again.
  EXPECT_EQ(rollBudget, 4999);
  EXPECT_EQ(StepsBetween(stateAfterFirst, randomState, 100), 20);
}

TEST_F(AutoRollTest, ALockedPatternThatDoesNotStopRunsOutTheBudget) {
  // With every slider locked no roll can change the pattern, and this one is not a stop pattern,
  // so only the budget ends the run.
  SetPattern("LRRLL");
  AutoRoll();
  const std::array<std::int32_t, kDieCount> faces4998 = {1, 5, 5, 4, 2, 3, 4, 3, 6, 2};
  EXPECT_EQ(dice, faces4998);
  // The run ends with 2 left, not 0: 5000 - 4998 rolls, and 4998 * 20 = 99960 steps.
  EXPECT_EQ(rollBudget, 2);
  EXPECT_EQ(StepsBetween(kRandomStartState, randomState, 200000), 99960);
  EXPECT_EQ(PatternOfSliders(), "LRRLL");
}

}  // namespace
}  // namespace tug::testing
