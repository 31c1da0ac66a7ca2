#include <array>
#include <climits>
#include <cmath>
#include <cstdint>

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

}  // namespace
}  // namespace tug::testing
