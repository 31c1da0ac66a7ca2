// Any bytes through the PNG decoder. A picture that comes back must have a
// size within the limits and one pixel per place, must draw masked exactly as
// decoded, and must draw anywhere, wholly or partly off the screen, without a
// write outside the canvas (the sanitizers watch for that).
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "canvas.hpp"
#include "picture.hpp"

namespace {

using tug::Canvas;
using tug::Picture;

void Require(bool condition) {
  if (!condition) std::abort();
}

void RequireSaneSize(const Picture& picture) {
  Require(picture.width > 0 && picture.height > 0);
  Require(picture.width <= tug::kMaxPictureSide && picture.height <= tug::kMaxPictureSide);
  Require(static_cast<long>(picture.width) * picture.height <= tug::kMaxPicturePixels);
  Require(picture.argb.size() == static_cast<std::size_t>(picture.width) * picture.height);
}

// Drawn at (0, 0) in white over black, every visible pixel is either the
// picture's own colour (alpha 128 and up) or still black. Only the picture's
// place is cleared: clearing the whole screen would halve the fuzzing rate.
void RequireMaskedCopy(Canvas& canvas, const Picture& picture) {
  canvas.SetColor(0, 0, 0);
  canvas.DrawRect(0, 0, picture.width, picture.height);
  canvas.SetColor(255, 255, 255);
  canvas.DrawPicture(picture, 0, 0);
  for (int y = 0; y < picture.height && y < tug::kScreenHeight; ++y) {
    for (int x = 0; x < picture.width && x < tug::kScreenWidth; ++x) {
      const std::uint32_t argb = picture.argb[static_cast<std::size_t>(y) * picture.width + x];
      const std::uint32_t expected = (argb >> 24) >= 128 ? (argb & 0xFFFFFFu) : 0;
      Require(canvas.Pixel(x, y) == expected);
    }
  }
}

// Positions that put each edge of the picture on, just inside and just
// outside each edge of the screen, and some far away.
void DrawEverywhere(Canvas& canvas, const Picture& picture) {
  const int w = picture.width;
  const int h = picture.height;
  const int positions[][2] = {
      {-w + 1, -h + 1},
      {tug::kScreenWidth - 1, tug::kScreenHeight - 1},
      {-w, -h},
      {tug::kScreenWidth, tug::kScreenHeight},
      {(tug::kScreenWidth - w) / 2, (tug::kScreenHeight - h) / 2},
      {INT_MIN, INT_MAX},
      {INT_MAX - w / 2, INT_MIN + h / 2},
  };
  canvas.SetColor(250, 250, 250);
  for (const auto& position : positions) canvas.DrawPicture(picture, position[0], position[1]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto picture = tug::DecodePng({data, size});
  if (!picture) return 0;
  RequireSaneSize(*picture);
  static Canvas canvas;
  RequireMaskedCopy(canvas, *picture);
  DrawEverywhere(canvas, *picture);
  return 0;
}
