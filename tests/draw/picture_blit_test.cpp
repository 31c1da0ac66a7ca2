// Pictures are drawn a register of pixels at a time where the processor
// allows it, and pixel by pixel at the ends of rows: these tests draw wide
// pictures at many offsets so that every pixel position within a register,
// and every way a register can be part opaque, meets the exact rule.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "canvas.hpp"
#include "picture.hpp"

namespace tug {
namespace {

std::uint32_t Channel(std::uint32_t pixel, int shift) { return (pixel >> shift) & 0xFF; }

// The rule written out: each channel times the colour's channel over 255,
// rounded down.
std::uint32_t Tinted(std::uint32_t pixel, Rgb colour) {
  return (Channel(pixel, 16) * colour.r / 255) << 16 | (Channel(pixel, 8) * colour.g / 255) << 8 |
         (Channel(pixel, 0) * colour.b / 255);
}

TEST(PictureBlitTest, EveryChannelValueUnderEveryColourValueIsChannelTimesColourOver255) {
  // Pixel c carries c, 255 - c and a scramble of c, so every channel value
  // meets every colour value in each of the three channels.
  std::vector<std::uint32_t> argb;
  for (std::uint32_t c = 0; c < 256; ++c) argb.push_back(0xFF000000u | c << 16 | (255 - c) << 8 | ((c * 7 + 3) & 0xFF));
  const Picture ramp{256, 1, argb};
  Canvas canvas;
  for (int k = 0; k < 256; ++k) {
    // A grey, and colours with full and partial channels side by side.
    const std::array<Rgb, 3> colours = {Rgb{std::uint8_t(k), std::uint8_t(k), std::uint8_t(k)},
                                        Rgb{std::uint8_t(k), 255, std::uint8_t(255 - k)},
                                        Rgb{255, std::uint8_t(k), 0}};
    for (const Rgb& colour : colours) {
      for (const int x : {0, 5}) {
        canvas.SetColor(colour.r, colour.g, colour.b);
        canvas.DrawPicture(ramp, x, 0);
        for (int i = 0; i < 256; ++i) {
          ASSERT_EQ(canvas.Pixel(x + i, 0), Tinted(argb[i], colour))
              << "pixel " << i << " at " << x << " under " << int{colour.r} << "," << int{colour.g} << ","
              << int{colour.b};
        }
      }
    }
  }
}

// Alpha for pixel i of each picture row: wholly opaque, the threshold
// either side of 128, runs of five, and a scramble.
std::uint32_t AlphaOf(int row, int i) {
  switch (row) {
    case 0: return 255;
    case 1: return i % 3 == 0 ? 128 : 127;
    case 2: return (i / 5) % 2 == 0 ? 200 : 20;
    default: return static_cast<std::uint32_t>(i * 37 + 11) & 0xFF;
  }
}

TEST(PictureBlitTest, OnlyOpaquePixelsAreWrittenWhereverTheyFallInARegister) {
  constexpr int kRows = 4;
  const Rgb ground{9, 99, 199};
  const std::array<Rgb, 3> colours = {Rgb{255, 255, 255}, Rgb{250, 250, 250}, Rgb{255, 0, 128}};
  const std::array<int, 9> widths = {1, 7, 15, 16, 17, 31, 33, 64, 100};
  for (const int width : widths) {
    std::vector<std::uint32_t> argb;
    for (int row = 0; row < kRows; ++row) {
      for (int i = 0; i < width; ++i) {
        argb.push_back(AlphaOf(row, i) << 24 | static_cast<std::uint32_t>(i * 2654435761u >> 8 & 0xFFFFFF));
      }
    }
    const Picture picture{width, kRows, argb};
    const std::array<std::array<int, 2>, 5> places = {{{0, 0}, {3, 10}, {-7, 20}, {kScreenWidth - width + 5, 30}, {1, 765}}};
    for (const Rgb& colour : colours) {
      for (const auto& [px, py] : places) {
        Canvas canvas;
        canvas.SetColor(ground.r, ground.g, ground.b);
        canvas.DrawRect(0, 0, kScreenWidth, kScreenHeight);
        canvas.SetColor(colour.r, colour.g, colour.b);
        canvas.DrawPicture(picture, px, py);
        for (int y = py - 1; y <= py + kRows; ++y) {
          if (y < 0 || y >= kScreenHeight) continue;
          for (int x = 0; x < kScreenWidth; ++x) {
            const int i = x - px, row = y - py;
            const bool inside = i >= 0 && i < width && row >= 0 && row < kRows;
            const std::uint32_t source = inside ? argb[static_cast<std::size_t>(row * width + i)] : 0;
            const std::uint32_t expected = inside && (source >> 24) >= 128 ? Tinted(source, colour) : PackRgb(ground);
            ASSERT_EQ(canvas.Pixel(x, y), expected) << "width " << width << " at " << px << "," << py << " pixel " << x
                                                     << "," << y << " under " << int{colour.r} << "," << int{colour.g}
                                                     << "," << int{colour.b};
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace tug
