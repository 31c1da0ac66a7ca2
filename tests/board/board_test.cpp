// The picture layer of a board frame: where the pictures and dice land, in
// which order, in which colour, and without the pictures that failed to load.
#include <array>
#include <climits>

#include "screen_fixture.hpp"

namespace tug::testing {
namespace {

constexpr std::array<int, kSliderCount> kTrackY{600, 470, 340, 210, 80};
constexpr std::array<int, kSliderCount> kMarkerY{675, 545, 415, 285, 155};
constexpr std::array<int, kSliderCount> kDieY{603, 473, 343, 213, 83};
constexpr int kLeftDieX = 52;
constexpr int kRightDieX = 939;
constexpr int kTrackX = 49;

constexpr Rgb kBackground{255, 102, 51};
constexpr Rgb kTrack{204, 153, 51};
constexpr Rgb kMarker{51, 255, 102};
// The same colours at 250/255; multiples of 51 scale without rounding.
constexpr Rgb kBackgroundTinted{250, 100, 50};
constexpr Rgb kTrackTinted{200, 150, 50};
constexpr Rgb kMarkerTinted{50, 250, 100};

class BoardTest : public ScreenTest {
 protected:
  static void SetAllValues(std::int32_t value) {
    for (Slider& slider : sliders) slider.value = value;
  }
};

TEST_F(BoardTest, MarkersStandAtTheirValues) {
  markerPicture = Solid(3, 2, kMarker);
  const std::array<std::pair<std::int32_t, int>, 4> cases{{{0, 105}, {1, 162}, {7, 504}, {14, 903}}};
  for (const auto& [value, x] : cases) {
    SCOPED_TRACE(value);
    FillScreen(kUntouched);
    SetColor(255, 255, 255);
    SetAllValues(value);
    DrawBoard();
    for (int k = 0; k < kSliderCount; ++k) {
      const int y = kMarkerY[static_cast<std::size_t>(k)];
      EXPECT_EQ(At(x, y), kMarker) << "slider " << k + 1;
      EXPECT_EQ(At(x + 2, y + 1), kMarker) << "slider " << k + 1;
      EXPECT_EQ(At(x - 1, y), kUntouched) << "slider " << k + 1;
      EXPECT_EQ(At(x, y - 1), kUntouched) << "slider " << k + 1;
    }
  }
}

TEST_F(BoardTest, EachMarkerFollowsItsOwnSlider) {
  markerPicture = Solid(1, 1, kMarker);
  const std::array<std::int32_t, kSliderCount> values{0, 3, 14, 7, 13};
  for (int k = 0; k < kSliderCount; ++k) sliders[static_cast<std::size_t>(k)].value = values[static_cast<std::size_t>(k)];
  DrawBoard();
  for (int k = 0; k < kSliderCount; ++k) {
    const int x = 105 + 57 * values[static_cast<std::size_t>(k)];
    EXPECT_EQ(At(x, kMarkerY[static_cast<std::size_t>(k)]), kMarker) << "slider " << k + 1;
  }
}

// Values the model never holds still draw a frame: the marker lands off the
// screen or wherever the sum puts it, and nothing else changes.
TEST_F(BoardTest, WildValuesStillDrawTheBoard) {
  backgroundPicture = Solid(kScreenWidth, kScreenHeight, kBackground);
  markerPicture = Solid(3, 2, kMarker);
  for (const std::int32_t value : {-1000, INT32_MAX, INT32_MIN, 100}) {
    SCOPED_TRACE(value);
    SetAllValues(value);
    SetColor(255, 255, 255);
    DrawBoard();
    EXPECT_EQ(CountIn(0, 0, kScreenWidth, 60, kBackground), kScreenWidth * 60);
  }
}

// Each track is drawn tall enough to reach the marker of the slider below it,
// so the order of the draws shows: the track of slider n + 1 covers the marker
// of slider n, the marker of slider n covers its own track, the dice cover all.
TEST_F(BoardTest, StackingFollowsTheOrderOfTheDraws) {
  backgroundPicture = Solid(kScreenWidth, kScreenHeight, kBackground);
  trackPicture = Solid(900, 210, kTrack);
  markerPicture = Solid(3, 2, kMarker);
  DrawBoard();

  EXPECT_EQ(At(0, 0), kBackground);
  EXPECT_EQ(At(kScreenWidth - 1, kScreenHeight - 1), kBackground);
  EXPECT_EQ(At(kTrackX, kTrackY[0]), kTrack);
  EXPECT_EQ(At(kTrackX - 1, kTrackY[0]), kBackground);
  EXPECT_EQ(At(504, kMarkerY[4]), kMarker) << "top marker over its own track";
  for (int k = 0; k < kSliderCount - 1; ++k) {
    EXPECT_EQ(At(504, kMarkerY[static_cast<std::size_t>(k)]), kTrack) << "marker of slider " << k + 1;
  }
  for (const int y : kDieY) {
    for (const int x : {kLeftDieX, kRightDieX}) {
      EXPECT_EQ(At(x + 1, y), kDieOuterTop) << x << ", " << y;
    }
    EXPECT_EQ(At(kLeftDieX, y), kTrack) << "an undrawn die corner shows the track";
  }
}

TEST_F(BoardTest, EveryDieShowsItsOwnFace) {
  constexpr std::array<std::int32_t, kDieCount> faces{1, 2, 3, 4, 5, 6, 6, 5, 4, 3};
  dice = faces;
  DrawBoard();
  for (int k = 0; k < kSliderCount; ++k) {
    const int y = kDieY[static_cast<std::size_t>(k)];
    const auto left = static_cast<std::size_t>(2 * k);
    EXPECT_EQ(CountIn(kLeftDieX, y, 41, 41, kPipFace), 37 * faces[left]) << "left die of slider " << k + 1;
    EXPECT_EQ(CountIn(kRightDieX, y, 41, 41, kPipFace), 37 * faces[left + 1]) << "right die of slider " << k + 1;
  }
}

// Nothing in the board sets a colour before the dice, so the first frame shows
// the pictures as they are and every later one in the colour the dice leave.
TEST_F(BoardTest, FirstFrameInFullColourLaterFramesTinted) {
  backgroundPicture = Solid(kScreenWidth, kScreenHeight, kBackground);
  trackPicture = Solid(20, 20, kTrack);
  markerPicture = Solid(3, 2, kMarker);
  struct Frame {
    Rgb background, track, marker;
  };
  for (const Frame& expected : {Frame{kBackground, kTrack, kMarker}, Frame{kBackgroundTinted, kTrackTinted, kMarkerTinted},
                                Frame{kBackgroundTinted, kTrackTinted, kMarkerTinted}}) {
    Cls();
    DrawBoard();
    EXPECT_EQ(At(0, 0), expected.background);
    EXPECT_EQ(At(kTrackX, kTrackY[2]), expected.track);
    EXPECT_EQ(At(504, kMarkerY[2]), expected.marker);
    EXPECT_EQ(TheCanvas().Color(), kPipFace);
  }
}

// Each picture in turn fails to load: its place shows what lies beneath, and
// the rest of the board is drawn as usual.
TEST_F(BoardTest, MissingPictureIsSkipped) {
  enum Missing { kNoBackground, kNoTrack, kNoMarker };
  for (const Missing missing : {kNoBackground, kNoTrack, kNoMarker}) {
    SCOPED_TRACE(missing);
    ForgetPictures();
    if (missing != kNoBackground) backgroundPicture = Solid(kScreenWidth, kScreenHeight, kBackground);
    if (missing != kNoTrack) trackPicture = Solid(20, 80, kTrack);
    if (missing != kNoMarker) markerPicture = Solid(3, 2, kMarker);
    FillScreen(kUntouched);
    SetColor(255, 255, 255);
    DrawBoard();
    const Rgb ground = missing == kNoBackground ? kUntouched : kBackground;
    EXPECT_EQ(At(0, 0), ground);
    EXPECT_EQ(At(kTrackX, kTrackY[1]), missing == kNoTrack ? ground : kTrack);
    EXPECT_EQ(At(504, kMarkerY[1]), missing == kNoMarker ? ground : kMarker);
    EXPECT_EQ(At(kLeftDieX + 1, kDieY[1]), kDieOuterTop);
  }
}

TEST_F(BoardTest, NoPicturesLeavesOnlyTheDice) {
  DrawBoard();
  int dicePixels = 0;
  for (const int y : kDieY)
    for (const int x : {kLeftDieX, kRightDieX}) dicePixels += 41 * 41 - CountIn(x, y, 41, 41, kUntouched);
  EXPECT_EQ(dicePixels, 10 * (41 * 41 - 4));
  EXPECT_EQ(CountIn(0, 0, kScreenWidth, kScreenHeight, kUntouched), kScreenWidth * kScreenHeight - dicePixels);
}

}  // namespace
}  // namespace tug::testing
