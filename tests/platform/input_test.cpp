#include "input.hpp"

#include <gtest/gtest.h>

#include <climits>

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

}  // namespace
}  // namespace tug
