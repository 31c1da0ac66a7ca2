#include <array>
#include <cstdint>

#include "model_fixture.hpp"

namespace tug::testing {
namespace {

using SlidersAndDiceTest = ModelTest;

TEST_F(SlidersAndDiceTest, StartValuesAreRestored) {
  for (Slider& slider : sliders) slider = {0, 0, 3};
  dice.fill(2);
  randomState = 99;
  rollBudget = 17;

  RestoreModelStartValues();

  const std::array<std::int32_t, kSliderCount> markerRows = {675, 545, 415, 285, 155};
  for (int k = 0; k < kSliderCount; ++k) {
    EXPECT_EQ(sliders[k].markerX, 105);
    EXPECT_EQ(sliders[k].markerY, markerRows[k]);
    EXPECT_EQ(sliders[k].value, 7);
  }
  for (std::int32_t face : dice) EXPECT_EQ(face, 6);
  EXPECT_EQ(randomState, 4660);
  EXPECT_EQ(rollBudget, 0);
}

TEST_F(SlidersAndDiceTest, RollDiceFillsTheDiceInDrawOrderAndLeavesSliders) {
  SetPattern("LRLRL");
  RollDice();
  EXPECT_EQ(dice, kFirstRollFaces);
  EXPECT_EQ(StepsBetween(kRandomStartState, randomState, 20), 20);
  EXPECT_EQ(PatternOfSliders(), "LRLRL");
}

// Each case is tried on every slider in turn, with the other sliders on
// equal dice, so a die wired to the wrong slider or sign shows up.
TEST_F(SlidersAndDiceTest, ApplyDiceMovesByRightMinusLeftAndClampsOnce) {
  struct Case {
    std::int32_t start, leftFace, rightFace, expected;
  };
  const std::array<Case, 10> cases = {{
      {1, 6, 1, 0},     // passes the left end: clamped and locked
      {13, 1, 6, 14},   // passes the right end
      {5, 6, 2, 1},     // stays free at 1
      {5, 6, 1, 0},     // lands exactly on the left end
      {9, 1, 6, 14},    // lands exactly on the right end
      {7, 4, 4, 7},     // equal faces leave it
      {12, 1, 2, 13},   // one step short of the end
      {0, 1, 6, 0},     // locked left: no move
      {14, 6, 1, 14},   // locked right: no move
      {2, 3, 1, 0},     // the clamp comes after both dice
  }};
  for (const Case& c : cases) {
    for (int k = 0; k < kSliderCount; ++k) {
      RestoreModelStartValues();
      dice.fill(3);
      sliders[k].value = c.start;
      dice[2 * k] = c.leftFace;
      dice[2 * k + 1] = c.rightFace;
      const auto diceBefore = dice;

      ApplyDice();

      for (int other = 0; other < kSliderCount; ++other) {
        EXPECT_EQ(sliders[other].value, other == k ? c.expected : 7)
            << "slider " << k + 1 << " from " << c.start << " with " << c.leftFace << ", "
            << c.rightFace;
      }
      EXPECT_EQ(dice, diceBefore);
    }
  }
}

TEST_F(SlidersAndDiceTest, OneRollFromTheMiddleNeverLocks) {
  for (std::int32_t left = 1; left <= 6; ++left) {
    for (std::int32_t right = 1; right <= 6; ++right) {
      sliders[0].value = kMiddle;
      dice[0] = left;
      dice[1] = right;
      ApplyDice();
      EXPECT_EQ(sliders[0].value, kMiddle - left + right);
    }
  }
}

TEST_F(SlidersAndDiceTest, RollOnceRollsThenApplies) {
  sliders[1].value = kLeftEnd;
  sliders[3].value = kRightEnd;
  RollOnce();
  EXPECT_EQ(dice, kFirstRollFaces);
  // Faces 3,2 / 5,1 / 4,2 / 5,3 / 3,4: the free sliders move, the locked keep.
  const std::array<std::int32_t, kSliderCount> expected = {6, 0, 5, 14, 8};
  for (int k = 0; k < kSliderCount; ++k) EXPECT_EQ(sliders[k].value, expected[k]) << k;
}

TEST_F(SlidersAndDiceTest, ResetFreesEverySliderAndKeepsDiceAndRandomState) {
  RollOnce();
  SetPattern("RLRRL");
  sliders[2].value = 4;
  const auto diceBefore = dice;
  const std::int32_t stateBefore = randomState;

  ResetSliders();

  for (int k = 0; k < kSliderCount; ++k) {
    EXPECT_EQ(sliders[k].value, 7);
    EXPECT_EQ(sliders[k].markerX, 105);
  }
  EXPECT_EQ(dice, diceBefore);
  EXPECT_EQ(randomState, stateBefore);
}

}  // namespace
}  // namespace tug::testing
