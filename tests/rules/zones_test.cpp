#include <algorithm>
#include <array>
#include <vector>

#include "model_fixture.hpp"
#include "platform.hpp"
#include "scripted_backend.hpp"

namespace tug::testing {
namespace {

// Written as strict comparisons, the other way the zones are known: each
// bound is the first pixel outside the zone on that side.
struct ZoneCase {
  int outLeft, outRight, outTop, outBottom;
  int slider;  // index into sliders
  int step;
};

const std::array<ZoneCase, 10> kZoneCases = {{
    {89, 111, 650, 676, 0, -1},
    {929, 951, 650, 676, 0, +1},
    {89, 111, 520, 546, 1, -1},
    {929, 951, 520, 546, 1, +1},
    {89, 111, 390, 416, 2, -1},
    {929, 951, 390, 416, 2, +1},
    {89, 111, 260, 286, 3, -1},
    {929, 951, 260, 286, 3, +1},
    {89, 111, 130, 156, 4, -1},
    {929, 951, 130, 156, 4, +1},
}};

// More pumps than the hit tests of all ten zones can take (five queries
// each), so a release after them always falls inside the wait.
constexpr long kPastHitTests = 60;

class ZonesTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    TheInput().ClearKeysAndButtons();
    TheInput().PointerMoved(0, 0);
    UseBackend(&backend);
  }
  void TearDown() override { UseBackend(nullptr); }

  // The state a frame finds: the pointer at (x, y) with the left button held.
  static void HoldLeftAt(int x, int y) {
    TheInput().PointerMoved(x, y);
    TheInput().ButtonDown(1);
  }

  // One frame's zones with a press at (x, y) that the script then releases.
  void ClickAt(int x, int y) {
    backend = ScriptedBackend{};
    backend.Hold(kPastHitTests);
    backend.Add(ReleaseLeft());
    HoldLeftAt(x, y);
    AdjustSliders();
  }

  static void ExpectValues(const std::array<std::int32_t, kSliderCount>& expected) {
    for (int k = 0; k < kSliderCount; ++k) EXPECT_EQ(sliders[k].value, expected[k]) << "slider " << k + 1;
  }

  static std::array<std::int32_t, kSliderCount> AllAtMiddleExcept(int slider, std::int32_t value) {
    std::array<std::int32_t, kSliderCount> values{};
    values.fill(kMiddle);
    values[slider] = value;
    return values;
  }

  static void ExpectAllAtMiddle() { ExpectValues(AllAtMiddleExcept(0, kMiddle)); }

  ScriptedBackend backend;
};

TEST_F(ZonesTest, EachCornerOfEachZoneStepsItsOwnSliderOnce) {
  for (const ZoneCase& zone : kZoneCases) {
    for (int x : {zone.outLeft + 1, zone.outRight - 1}) {
      for (int y : {zone.outTop + 1, zone.outBottom - 1}) {
        RestoreModelStartValues();
        ClickAt(x, y);
        SCOPED_TRACE(::testing::Message() << "press at " << x << ", " << y);
        EXPECT_TRUE(backend.ScriptDone()) << "the release was not waited for";
        ExpectValues(AllAtMiddleExcept(zone.slider, kMiddle + zone.step));
      }
    }
  }
}

TEST_F(ZonesTest, OnePixelOutsideAZoneIsNoHit) {
  for (const ZoneCase& zone : kZoneCases) {
    const std::array<std::array<int, 2>, 4> outside = {{
        {zone.outLeft, zone.outTop + 1},
        {zone.outRight, zone.outBottom - 1},
        {zone.outLeft + 1, zone.outTop},
        {zone.outRight - 1, zone.outBottom},
    }};
    for (const auto& [x, y] : outside) {
      backend = ScriptedBackend{};
      HoldLeftAt(x, y);
      AdjustSliders();
      ExpectAllAtMiddle();
    }
  }
}

TEST_F(ZonesTest, WithoutTheLeftButtonOnlyTheButtonIsQueried) {
  TheInput().PointerMoved(100, 660);
  AdjustSliders();
  ExpectAllAtMiddle();
  EXPECT_EQ(backend.pumps, 10);
}

TEST_F(ZonesTest, ZonesIgnoreLocksAndClampAtTheEnds) {
  struct Case {
    std::int32_t start;
    int x;  // minus or plus zone of slider 1
    std::int32_t expected;
  };
  const std::array<Case, 6> cases = {{
      {0, 940, 1},     // plus frees a left-locked slider
      {14, 100, 13},   // minus frees a right-locked slider
      {0, 100, 0},     // minus stays at the left end
      {14, 940, 14},   // plus stays at the right end
      {1, 100, 0},     // minus locks at the left end
      {13, 940, 14},   // plus locks at the right end
  }};
  for (const Case& c : cases) {
    RestoreModelStartValues();
    sliders[0].value = c.start;
    ClickAt(c.x, 660);
    ExpectValues(AllAtMiddleExcept(0, c.expected));
  }
}

TEST_F(ZonesTest, ASliderSteppedOffItsEndRollsAgain) {
  sliders[0].value = kLeftEnd;
  ClickAt(940, 660);
  ASSERT_EQ(sliders[0].value, 1);
  RollOnce();  // slider 1's first faces are 3 and 2
  EXPECT_EQ(sliders[0].value, 0);
}

// Two hold lengths of different parity: a wait that made any query besides
// the button's would then miss the release pump in one of them.
TEST_F(ZonesTest, LongHoldDraggedToThePlusZoneStepsOnceAfterTheRelease) {
  for (long hold : {300000L, 300001L}) {
    RestoreModelStartValues();
    RollOnce();
    ASSERT_EQ(sliders[0].value, 6);
    const auto diceBefore = dice;
    const std::int32_t stateBefore = randomState;
    std::vector<std::int32_t> seenDuringHold;
    backend = ScriptedBackend{};
    backend.onPump = [&] { seenDuringHold.push_back(sliders[0].value); };
    backend.Hold(hold);
    backend.Add(MoveTo(940, 660));
    backend.Hold(10);
    backend.Add(ReleaseLeft());
    HoldLeftAt(100, 660);

    AdjustSliders();

    // Five queries test the minus zone and the wait queries the button once
    // per pump until the release; the nine zones left each find it up.
    const long releasePump = hold + 1 + 10 + 1;
    EXPECT_EQ(backend.pumps, releasePump + 9) << "hold " << hold;
    ASSERT_GE(seenDuringHold.size(), static_cast<std::size_t>(releasePump));
    EXPECT_TRUE(std::all_of(seenDuringHold.begin(), seenDuringHold.begin() + releasePump,
                            [](std::int32_t v) { return v == 6; }));
    ExpectValues({5, 3, 5, 5, 8});
    EXPECT_EQ(backend.presents, 0);
    EXPECT_EQ(dice, diceBefore);
    EXPECT_EQ(randomState, stateBefore);
  }
}

TEST_F(ZonesTest, PressOutsideThenMovedInCountsInTheNextFrame) {
  HoldLeftAt(500, 400);
  AdjustSliders();
  ExpectAllAtMiddle();
  ASSERT_TRUE(TheInput().MouseDown(1));

  backend.Add(MoveTo(940, 400));
  backend.Hold(kPastHitTests);
  backend.Add(ReleaseLeft());
  AdjustSliders();
  ExpectValues(AllAtMiddleExcept(2, kMiddle + 1));
}

TEST_F(ZonesTest, EachPointerTestReadsThePositionAnew) {
  // The pointer leaves the minus zone of slider 1 between its x and y tests
  // and lands in the minus zone of slider 4, which is tested later.
  backend.Hold(3);
  backend.Add(MoveTo(100, 270));
  backend.Hold(kPastHitTests);
  backend.Add(ReleaseLeft());
  HoldLeftAt(100, 660);
  AdjustSliders();
  ExpectValues(AllAtMiddleExcept(3, kMiddle - 1));
}

}  // namespace
}  // namespace tug::testing
