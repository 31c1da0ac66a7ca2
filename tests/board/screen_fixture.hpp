#pragma once
// Shared helpers for the board tests: a screen filled with a colour that no
// drawing uses, so that untouched pixels can be told apart, and solid pictures.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "board.hpp"
#include "canvas.hpp"
#include "model.hpp"
#include "platform.hpp"

namespace tug::testing {

inline constexpr Rgb kUntouched{1, 2, 3};
// A die's outer top edge, and the white face of its pips: the colour that the
// die drawing leaves in effect.
inline constexpr Rgb kDieOuterTop{130, 0, 0};
inline constexpr Rgb kPipFace{250, 250, 250};

inline Rgb At(int x, int y) { return UnpackRgb(TheCanvas().Pixel(x, y)); }

inline void FillScreen(Rgb c) {
  SetColor(c.r, c.g, c.b);
  DrawRect(0, 0, kScreenWidth, kScreenHeight);
}

inline Picture Solid(int width, int height, Rgb c) {
  Picture picture{width, height, {}};
  picture.argb.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0xFF000000u | PackRgb(c));
  return picture;
}

// Counts the pixels of colour `c` in the w x h box at (x, y).
inline int CountIn(int x, int y, int w, int h, Rgb c) {
  int count = 0;
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) count += At(i, j) == c ? 1 : 0;
  return count;
}

// A fresh model and no pictures; the screen untouched and the colour white,
// as at start-up.
class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RestoreModelStartValues();
    ForgetPictures();
    FillScreen(kUntouched);
    SetColor(255, 255, 255);
  }
  void TearDown() override { ForgetPictures(); }

  static void ForgetPictures() {
    backgroundPicture.reset();
    trackPicture.reset();
    markerPicture.reset();
  }
};

}  // namespace tug::testing

// Readable failure messages for colours.
namespace tug {
inline void PrintTo(const Rgb& c, std::ostream* os) { *os << "(" << int{c.r} << ", " << int{c.g} << ", " << int{c.b} << ")"; }
}  // namespace tug
