#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "model_fixture.hpp"

namespace tug::testing {
namespace {

using RandomSourceTest = ModelTest;

struct Bounds {
  std::int32_t low, high;
};

TEST_F(RandomSourceTest, FreshSourceGivesTheKnownFaces) {
  EXPECT_EQ(randomState, 4660);
  for (std::int32_t expected : kFirstRollFaces) EXPECT_EQ(RandomInt(1, 6), expected);
}

TEST_F(RandomSourceTest, SchrageStepMatchesPlainModularProduct) {
  // Includes states whose step goes negative before the correction and the
  // largest state, where a naive 32-bit product would overflow.
  const std::array<std::int32_t, 6> states = {1, 4660, 44487, 44488, 1073741824, 2147483646};
  for (std::int32_t state : states) {
    randomState = state;
    RandomInt(1, 6);
    EXPECT_EQ(randomState, ReferenceState(state, 2)) << "from state " << state;
  }
}

// Schrage's method as the generator was first written: 32-bit steps with two
// divisions. The source's fast step must agree with it on every state the
// generator can reach, 1 to 2^31 - 2.
std::int32_t SchrageStep(std::int32_t state) {
  const std::int32_t next = 48271 * (state % 44488) - 3399 * (state / 44488);
  return next < 0 ? next + 2147483647 : next;
}

// 48271 * x = 1 modulo 2^31 - 1, by Fermat: x = 48271^(2^31 - 3).
std::int64_t InverseOfMultiplier() {
  std::int64_t result = 1, base = 48271;
  for (std::int64_t power = 2147483647 - 2; power > 0; power /= 2, base = base * base % 2147483647) {
    if (power % 2 == 1) result = result * base % 2147483647;
  }
  return result;
}

TEST_F(RandomSourceTest, FastStepMatchesSchrageOnEdgesSweepsAndEveryReductionCase) {
  std::vector<std::int32_t> states = {1, 2, 3, 4660, 44487, 44488, 44489, 48270, 48271, 48272,
                                      1073741823, 1073741824, 2147483645, 2147483646};
  // An even sweep of the whole range, about a million states.
  for (std::int64_t state = 1; state < 2147483647; state += 2039) states.push_back(static_cast<std::int32_t>(state));
  // The states whose successor is below 48271: only there does the 64-bit
  // product's reduction need its final subtraction.
  const std::int64_t inverse = InverseOfMultiplier();
  ASSERT_EQ(inverse * 48271 % 2147483647, 1);
  for (std::int64_t successor = 1; successor <= 48271; ++successor) {
    states.push_back(static_cast<std::int32_t>(successor * inverse % 2147483647));
  }
  for (const std::int32_t state : states) {
    randomState = state;
    const double u = RandomUnit();
    const std::int32_t first = SchrageStep(state);
    const std::int32_t second = SchrageStep(first);
    ASSERT_EQ(randomState, second) << "from state " << state;
    const std::uint64_t bits = (std::uint64_t(first & 0x1FFFFFFC) << 27) | std::uint64_t(second & 0x1FFFFFF8);
    ASSERT_EQ(static_cast<std::uint64_t>(std::ldexp(u, 56)), bits) << "first step from state " << state;
  }
}

TEST_F(RandomSourceTest, UnitDrawJoinsBitsOfTwoStatesExactly) {
  for (int draw = 0; draw < 1000; ++draw) {
    const std::int32_t first = ReferenceStep(randomState);
    const std::int32_t second = ReferenceStep(first);
    const std::uint64_t expected =
        (std::uint64_t(first & 0x1FFFFFFC) << 27) | std::uint64_t(second & 0x1FFFFFF8);
    const double u = RandomUnit();
    ASSERT_LT(u, 1.0);
    // Scaling by 2^56 is exact, so the double must hold these bits and no others.
    EXPECT_EQ(static_cast<std::uint64_t>(std::ldexp(u, 56)), expected) << "draw " << draw;
  }
}

TEST_F(RandomSourceTest, EveryDrawTakesTwoStepsWhateverTheBounds) {
  const std::array<Bounds, 7> cases = {{
      {1, 6}, {6, 1}, {3, 3}, {0, 0}, {-5, 5}, {INT_MIN, INT_MAX}, {INT_MAX, INT_MIN},
  }};
  for (const Bounds& bounds : cases) {
    const std::int32_t before = randomState;
    RandomInt(bounds.low, bounds.high);
    EXPECT_EQ(randomState, ReferenceState(before, 2)) << bounds.low << ", " << bounds.high;
  }
}

TEST_F(RandomSourceTest, SwappedBoundsGiveTheSameDraw) {
  const std::array<Bounds, 4> cases = {{{1, 6}, {-100, 7}, {0, 1}, {INT_MIN, INT_MAX}}};
  for (int draw = 0; draw < 500; ++draw) {
    for (const Bounds& bounds : cases) {
      const std::int32_t before = randomState;
      const std::int32_t inOrder = RandomInt(bounds.low, bounds.high);
      randomState = before;
      EXPECT_EQ(RandomInt(bounds.high, bounds.low), inOrder);
      EXPECT_GE(inOrder, bounds.low);
      EXPECT_LE(inOrder, bounds.high);
    }
  }
}

TEST_F(RandomSourceTest, EqualBoundsReturnTheBound) {
  for (std::int32_t bound : {INT_MIN, -1, 0, 6, INT_MAX}) {
    EXPECT_EQ(RandomInt(bound, bound), bound);
  }
}

TEST_F(RandomSourceTest, BoundsDoNotShiftLaterDraws) {
  RandomInt(1, 6);
  const std::int32_t expected = RandomInt(1, 6);
  RestoreModelStartValues();
  RandomInt(INT_MIN, INT_MAX);
  EXPECT_EQ(RandomInt(1, 6), expected);
}

TEST_F(RandomSourceTest, DieFacesAreEvenlySpread) {
  constexpr int kDraws = 60000;
  std::array<int, 7> counts{};
  for (int i = 0; i < kDraws; ++i) {
    const std::int32_t face = RandomInt(1, 6);
    ASSERT_GE(face, 1);
    ASSERT_LE(face, 6);
    ++counts[face];
  }
  for (int face = 1; face <= 6; ++face) {
    EXPECT_NEAR(counts[face], kDraws / 6, kDraws / 60) << "face " << face;
  }
}

// The jump lands where drawing one at a time does: a table of counts from
// none up to an hour of frames, from states at both ends of the range.
TEST_F(RandomSourceTest, SkippingDrawsEqualsDrawingThemOneAtATime) {
  const std::int64_t counts[] = {0, 1, 2, 3, 17, 1000, 216'000};
  for (const std::int32_t start : {kRandomStartState, 1, 2147483646}) {
    for (const std::int64_t count : counts) {
      SCOPED_TRACE(::testing::Message() << count << " draws from " << start);
      randomState = start;
      for (std::int64_t i = 0; i < count; ++i) RandomUnit();
      const std::int32_t drawn = randomState;
      randomState = start;
      SkipRandomDraws(count);
      EXPECT_EQ(randomState, drawn);
    }
  }
}

// The generator's states repeat every 2^31 - 2 steps, 2^30 - 1 draws: a jump
// of that many draws, or more, comes round to the same states.
TEST_F(RandomSourceTest, SkippingAWholePeriodOrMoreComesRound) {
  constexpr std::int64_t kPeriodDraws = 1'073'741'823;
  struct Case {
    std::int64_t skipped;
    std::int64_t drawn;  // the same, drawn one at a time
  };
  const Case cases[] = {{kPeriodDraws, 0}, {kPeriodDraws + 3, 3}, {5 * kPeriodDraws + 1, 1},
                        {-1, 0}, {INT64_MAX, INT64_MAX % kPeriodDraws}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.skipped);
    randomState = kRandomStartState;
    SkipRandomDraws(c.skipped);
    const std::int32_t skipped = randomState;
    randomState = kRandomStartState;
    for (std::int64_t i = 0; i < c.drawn; ++i) RandomUnit();
    EXPECT_EQ(skipped, randomState);
  }
}

}  // namespace
}  // namespace tug::testing
