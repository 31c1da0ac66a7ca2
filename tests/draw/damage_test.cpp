// The changed part of a frame: rectangles merged and kept few, the whole
// screen once most of it changed, and which rectangles share a pixel.
#include "damage.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace tug {
namespace {

TEST(Damage, MergesNearRectanglesKeepsAFewAndTurnsWholeWhenMostChanged) {
  Damage damage;
  damage.Add({10, 10, 5, 5});
  damage.Add({16, 10, 5, 5});  // touching: one rectangle
  ASSERT_EQ(damage.Rects().size(), 1u);
  EXPECT_EQ(damage.Rects()[0], (Rect{10, 10, 11, 5}));
  damage.Add({-100, -100, 50, 50});  // off screen
  damage.Add({500, 500, 0, 10});     // empty
  EXPECT_EQ(damage.Rects().size(), 1u);

  damage.Clear();
  for (int i = 0; i < 40; ++i) damage.Add({(i % 8) * 120, (i / 8) * 150, 20, 20});
  EXPECT_LE(damage.Rects().size(), Damage::kMaxRects);
  long long area = 0;
  for (const Rect& r : damage.Rects()) {
    area += static_cast<long long>(r.w) * r.h;
    for (const Rect& s : damage.Rects()) {
      if (&r == &s) continue;
      const bool apart = r.x + r.w <= s.x || s.x + s.w <= r.x || r.y + r.h <= s.y || s.y + s.h <= r.y;
      EXPECT_TRUE(apart) << "rectangles overlap";
    }
  }
  // Every added rectangle is covered.
  for (int i = 0; i < 40; ++i) {
    const Rect a{(i % 8) * 120, (i / 8) * 150, 20, 20};
    const bool covered = std::any_of(damage.Rects().begin(), damage.Rects().end(), [&](const Rect& r) {
      return r.x <= a.x && r.y <= a.y && a.x + a.w <= r.x + r.w && a.y + a.h <= r.y + r.h;
    });
    EXPECT_TRUE(covered) << i;
  }
  damage.Settle();
  EXPECT_EQ(damage.Whole(), 2 * area > static_cast<long long>(kScreenWidth) * kScreenHeight);

  damage.Clear();
  damage.Add({0, 0, kScreenWidth, kScreenHeight / 2 + 1});
  damage.Settle();
  EXPECT_TRUE(damage.Whole());
}

TEST(Overlaps, OnlyRectanglesThatShareAPixel) {
  struct Case {
    Rect a, b;
    bool overlap;
  };
  const Case cases[] = {
      {{10, 10, 5, 5}, {14, 14, 5, 5}, true},     // a corner pixel in common
      {{10, 10, 5, 5}, {15, 10, 5, 5}, false},    // side by side, touching
      {{10, 10, 5, 5}, {10, 15, 5, 5}, false},    // one above the other
      {{0, 0, 100, 100}, {40, 40, 2, 2}, true},   // one inside the other
      {{10, 10, 5, 5}, {30, 30, 5, 5}, false},    // apart
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Overlaps(c.a, c.b), c.overlap) << c.a.x << "," << c.a.y << " " << c.a.w << "x" << c.a.h;
    EXPECT_EQ(Overlaps(c.b, c.a), c.overlap) << "either way round";
  }
}

}  // namespace
}  // namespace tug
