#include "input.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace tug {
namespace {

TEST(InputStateTest, ButtonIsHeldFromDownToUpOrFlush) {
  InputState input;
  input.ButtonDown(1);
  input.ButtonDown(3);
  EXPECT_TRUE(input.MouseDown(1));
  EXPECT_FALSE(input.MouseDown(2));
  EXPECT_TRUE(input.MouseDown(3));
  input.ButtonUp(1);
  EXPECT_FALSE(input.MouseDown(1));
  EXPECT_TRUE(input.MouseDown(3));
  input.FlushMouse();
  EXPECT_FALSE(input.MouseDown(3));
}

TEST(InputStateTest, KeyHitsCountChangesFromUpToDownOnly) {
  InputState input;
  // Held with repeats: one hit.
  input.KeyDown(kKeyEnter, false);
  input.KeyDown(kKeyEnter, true);
  input.KeyDown(kKeyEnter, true);
  // A second down report without an up between (say, after a lost event)
  // is not a new press either.
  input.KeyDown(kKeyEnter, false);
  EXPECT_EQ(input.TakeKeyHits(kKeyEnter), 1);
  EXPECT_EQ(input.TakeKeyHits(kKeyEnter), 0);
  input.KeyUp(kKeyEnter);
  input.KeyDown(kKeyEnter, false);
  input.KeyUp(kKeyEnter);
  input.KeyDown(kKeyEnter, false);
  EXPECT_EQ(input.TakeKeyHits(kKeyEnter), 2);
  EXPECT_EQ(input.TakeKeyHits(kKeyEscape), 0);
}

// Pointer at (300, 200), Escape hit once and still held, buttons 1 and 2 held.
InputState BusyInput() {
  InputState input;
  input.PointerMoved(300, 200);
  input.KeyDown(kKeyEscape, false);
  input.ButtonDown(1);
  input.ButtonDown(2);
  return input;
}

TEST(InputStateTest, FlushingTheMouseLeavesKeysAndPointerAlone) {
  InputState input = BusyInput();
  input.FlushMouse();
  EXPECT_FALSE(input.MouseDown(1));
  EXPECT_FALSE(input.MouseDown(2));
  EXPECT_EQ(input.MouseX(), 300);
  EXPECT_EQ(input.MouseY(), 200);
  EXPECT_EQ(input.TakeKeyHits(kKeyEscape), 1);
}

TEST(InputStateTest, ClearingDropsHeldStateAndPendingHitsButKeepsThePointer) {
  InputState input = BusyInput();
  input.ClearKeysAndButtons();
  EXPECT_EQ(input.TakeKeyHits(kKeyEscape), 0);
  EXPECT_FALSE(input.MouseDown(1));
  EXPECT_FALSE(input.MouseDown(2));
  EXPECT_EQ(input.MouseX(), 300);
  EXPECT_EQ(input.MouseY(), 200);
  // The key held through the clearing counts again when next pressed: its
  // held state went with the rest.
  input.KeyDown(kKeyEscape, false);
  EXPECT_EQ(input.TakeKeyHits(kKeyEscape), 1);
}

TEST(InputStateTest, OutOfRangeButtonsAndKeysAreIgnored) {
  InputState input;
  for (const int n : {INT_MIN, -1, 0, 4, kKeyCount, INT_MAX}) {
    input.ButtonDown(n);
    input.ButtonUp(n);
    EXPECT_FALSE(input.MouseDown(n)) << n;
    if (n >= 0 && n < kKeyCount) continue;
    input.KeyDown(n, false);
    input.KeyUp(n);
    EXPECT_EQ(input.TakeKeyHits(n), 0) << n;
  }
  for (int button = 1; button <= kMouseButtonCount; ++button) EXPECT_FALSE(input.MouseDown(button));
}

// The hold rule, on a clock where a frame lasts 100: each step is a query at
// `at` that takes in `what` (d down, u up, f flush, c focus change, - nothing)
// for button 1; `held` is what the query then answers.
struct HoldStep {
  InputTime at;
  char what;
  bool held;
};
struct HoldCase {
  const char* name;
  std::vector<HoldStep> steps;
};

TEST(InputStateTest, APressCountsHeldForAFramePeriodFromTheQueryThatTookItIn) {
  const HoldCase cases[] = {
      {"press and release together", {{0, 'd', true}, {0, 'u', true}, {99, '-', true}, {100, '-', false}}},
      {"release within the period", {{10, 'd', true}, {30, 'u', true}, {109, '-', true}, {110, '-', false}}},
      {"release after the period", {{10, 'd', true}, {110, 'u', false}}},
      {"release long after", {{10, 'd', true}, {500, '-', true}, {501, 'u', false}}},
      {"first query after the time sees it up", {{0, 'd', true}, {0, 'u', true}, {250, '-', false}}},
      {"a new press cancels the held-back release",
       {{0, 'd', true}, {10, 'u', true}, {20, 'd', true}, {110, '-', true}, {300, '-', true}, {301, 'u', false}}},
      {"pressed again after the release", {{0, 'd', true}, {0, 'u', true}, {100, 'd', true}, {100, 'u', true},
                                            {199, '-', true}, {200, '-', false}}},
      {"flushing drops a held-back release", {{0, 'd', true}, {0, 'u', true}, {50, 'f', false}, {60, '-', false}}},
      {"a focus change drops it too", {{0, 'd', true}, {0, 'u', true}, {50, 'c', false}, {60, '-', false}}},
      {"an up with no press before it", {{0, 'u', false}, {50, '-', false}}},
  };
  for (const HoldCase& c : cases) {
    SCOPED_TRACE(c.name);
    InputState input;
    input.SetHoldPeriod(100);
    for (const HoldStep& step : c.steps) {
      input.QueryAt(step.at);
      switch (step.what) {
        case 'd': input.ButtonDown(1); break;
        case 'u': input.ButtonUp(1); break;
        case 'f': input.FlushMouse(); break;
        case 'c': input.ClearKeysAndButtons(); break;
        default: break;
      }
      EXPECT_EQ(input.MouseDown(1), step.held) << "at " << step.at << " after " << step.what;
    }
  }
}

// A backend that sleeps until input comes learns when the answer changes.
TEST(InputStateTest, NextReleaseIsTheEarliestHeldBackRelease) {
  InputState input;
  input.SetHoldPeriod(100);
  EXPECT_FALSE(input.NextRelease());
  input.QueryAt(0);
  input.ButtonDown(1);
  EXPECT_FALSE(input.NextRelease()) << "held, no release yet";
  input.QueryAt(20);
  input.ButtonDown(2);
  input.ButtonUp(2);
  input.ButtonUp(1);
  EXPECT_EQ(input.NextRelease(), 100);
  input.QueryAt(100);
  EXPECT_FALSE(input.MouseDown(1));
  EXPECT_TRUE(input.MouseDown(2));
  EXPECT_EQ(input.NextRelease(), 120);
  input.QueryAt(120);
  EXPECT_FALSE(input.MouseDown(2));
  EXPECT_FALSE(input.NextRelease());
}

// Without a period (the start value) a release is taken at once.
TEST(InputStateTest, WithoutAHoldPeriodAReleaseActsAtOnce) {
  InputState input;
  input.QueryAt(5);
  input.ButtonDown(1);
  input.ButtonUp(1);
  EXPECT_FALSE(input.MouseDown(1));
  EXPECT_FALSE(input.NextRelease());
}

}  // namespace
}  // namespace tug
