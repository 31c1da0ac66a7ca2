// One die, pixel by pixel: the bevel, the body, the pips and the colour left behind.
#include <climits>
#include <vector>

#include "screen_fixture.hpp"

namespace tug::testing {
namespace {

constexpr int kSide = 41;
constexpr int kX = 52;
constexpr int kY = 603;

constexpr Rgb kBody{150, 0, 0};
constexpr Rgb kInnerTopLeft{200, 0, 0};
constexpr Rgb kInnerBottomRight{100, 0, 0};
constexpr Rgb kOuterBottomRight{80, 0, 0};
constexpr Rgb kPipShadow{90, 0, 0};
constexpr Rgb kPipRim{190, 0, 0};

bool IsCorner(int i, int j) { return (i == 0 || i == kSide - 1) && (j == 0 || j == kSide - 1); }

// What column i, row j (0..40) of a die without pips shows. The rules are
// tested in this order; the first that holds decides.
Rgb ExpectedPlainDie(int i, int j) {
  if (IsCorner(i, j)) return kUntouched;
  if (j == 40 || i == 40) return kOuterBottomRight;
  if ((i == 39 && j >= 1) || (j == 39 && i >= 1)) return kInnerBottomRight;
  if (j == 0 || i == 0) return kDieOuterTop;
  if (j == 1 || i == 1) return kInnerTopLeft;
  return kBody;
}

class DieTest : public ScreenTest {};

TEST_F(DieTest, FacesOutsideOneToSixShowBevelAndBodyOnly) {
  for (const std::int32_t face : {0, 7, -1, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(face);
    FillScreen(kUntouched);
    DrawDie(kX, kY, face);
    for (int j = -1; j <= kSide; ++j) {
      for (int i = -1; i <= kSide; ++i) {
        const bool inside = i >= 0 && j >= 0 && i < kSide && j < kSide;
        ASSERT_EQ(At(kX + i, kY + j), inside ? ExpectedPlainDie(i, j) : kUntouched) << "at " << i << ", " << j;
      }
    }
    EXPECT_EQ(TheCanvas().Color(), kPipFace);
  }
}

// The white face of each pip, as the corner of its 7 x 7 box from the die's corner.
struct FaceCase {
  std::int32_t face;
  std::vector<std::pair<int, int>> whiteBoxes;
};

const std::vector<FaceCase> kFaces{
    {1, {{16, 16}}},
    {2, {{6, 6}, {26, 26}}},
    {3, {{6, 6}, {16, 16}, {26, 26}}},
    {4, {{6, 6}, {26, 6}, {6, 26}, {26, 26}}},
    {5, {{6, 6}, {26, 6}, {6, 26}, {26, 26}, {16, 16}}},
    {6, {{6, 4}, {26, 4}, {6, 29}, {26, 29}, {26, 16}, {6, 16}}},
};

// A circle of size 7 covers its box less three pixels at each corner.
constexpr int kPipFacePixels = 37;

TEST_F(DieTest, PipFacesFillTheirBoxesAndNothingElse) {
  for (const FaceCase& c : kFaces) {
    SCOPED_TRACE(c.face);
    FillScreen(kUntouched);
    DrawDie(kX, kY, c.face);
    for (const auto& [dx, dy] : c.whiteBoxes) {
      EXPECT_EQ(CountIn(kX + dx, kY + dy, 7, 7, kPipFace), kPipFacePixels) << "box " << dx << ", " << dy;
      EXPECT_EQ(At(kX + dx + 3, kY + dy + 3), kPipFace);
      EXPECT_NE(At(kX + dx, kY + dy), kPipFace) << "box corner " << dx << ", " << dy;
    }
    const int expected = kPipFacePixels * static_cast<int>(c.whiteBoxes.size());
    EXPECT_EQ(CountIn(kX, kY, kSide, kSide, kPipFace), expected);
    EXPECT_EQ(TheCanvas().Color(), kPipFace);
  }
}

TEST_F(DieTest, PipsLeaveTheBevelAlone) {
  for (const FaceCase& c : kFaces) {
    SCOPED_TRACE(c.face);
    DrawDie(kX, kY, c.face);
    for (int k = 0; k < kSide; ++k) {
      for (const int edge : {0, 1, 39, 40}) {
        ASSERT_EQ(At(kX + k, kY + edge), ExpectedPlainDie(k, edge)) << "row " << edge << ", column " << k;
        ASSERT_EQ(At(kX + edge, kY + k), ExpectedPlainDie(edge, k)) << "column " << edge << ", row " << k;
      }
    }
  }
}

// The shadow circle reaches past the face at the upper left, the rim circle at
// the lower right.
TEST_F(DieTest, PipIsShadedAboveLeftAndRimmedBelowRight) {
  DrawDie(kX, kY, 1);
  EXPECT_EQ(At(kX + 16, kY + 16), kPipShadow);
  EXPECT_EQ(At(kX + 15, kY + 18), kPipShadow);
  EXPECT_EQ(At(kX + 22, kY + 22), kPipRim);
  EXPECT_EQ(At(kX + 23, kY + 19), kPipRim);
  EXPECT_EQ(At(kX + 14, kY + 18), kBody);
  EXPECT_EQ(At(kX + 24, kY + 19), kBody);
}

TEST_F(DieTest, PipsUseTheColourInEffectAndSetNone) {
  SetColor(10, 20, 30);
  DrawPips(100, 100, 8, 4);
  EXPECT_EQ(TheCanvas().Color(), (Rgb{10, 20, 30}));
  for (const auto& [dx, dy] : {std::pair{5, 5}, {25, 5}, {5, 25}, {25, 25}}) {
    EXPECT_EQ(CountIn(100 + dx, 100 + dy, 8, 8, Rgb{10, 20, 30}), 52) << dx << ", " << dy;
  }
  EXPECT_EQ(CountIn(100, 100, 40, 40, Rgb{10, 20, 30}), 4 * 52);

  FillScreen(kUntouched);
  SetColor(10, 20, 30);
  DrawPips(100, 100, 8, 0);
  EXPECT_EQ(CountIn(100, 100, 40, 40, kUntouched), 40 * 40);
}

// A die partly off the screen shows the same pixels as a whole one, cut.
TEST_F(DieTest, DieAtTheScreenEdgeIsCutNotMisdrawn) {
  constexpr int kRefX = 300, kRefY = 300;
  DrawDie(kRefX, kRefY, 6);
  for (const auto& [x, y] : {std::pair{-20, -20}, {1000, 750}, {-40, 400}, {1010, 10}}) {
    SCOPED_TRACE(::testing::Message() << x << ", " << y);
    DrawDie(x, y, 6);
    for (int j = 0; j < kSide; ++j)
      for (int i = 0; i < kSide; ++i) {
        const int sx = x + i, sy = y + j;
        if (sx < 0 || sy < 0 || sx >= kScreenWidth || sy >= kScreenHeight || IsCorner(i, j)) continue;
        ASSERT_EQ(At(sx, sy), At(kRefX + i, kRefY + j)) << i << ", " << j;
      }
  }
}

}  // namespace
}  // namespace tug::testing
