#pragma once
// Pictures decoded from PNG files, ready for masked drawing.
//
// Every failure (missing, unreadable, truncated, corrupt, not a PNG, absurd
// size) gives no picture; nothing is reported.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tug {

// Larger pictures are refused before anything is allocated for them.
inline constexpr int kMaxPictureSide = 8192;
inline constexpr long kMaxPicturePixels = 16'000'000;

// A picture's pixels tinted by one colour, each keeping its alpha, where the
// tinting kernel keeps such a copy (tint_wasm_simd.cpp). It remembers the pixels it was made
// from; a copy of the picture starts without one.
struct TintedCopy {
  std::vector<std::uint32_t> argb;
  const std::uint32_t* source = nullptr;
  std::size_t pixels = 0;
  std::uint32_t colour = 0;  // 0xRRGGBB

  TintedCopy() = default;
  TintedCopy(const TintedCopy&) {}
  TintedCopy& operator=(const TintedCopy&) {
    *this = TintedCopy();
    return *this;
  }
  TintedCopy(TintedCopy&&) = default;
  TintedCopy& operator=(TintedCopy&&) = default;
  ~TintedCopy() = default;
};

// Pictures are not changed once drawn: a tinted copy stands for them.
struct Picture {
  int width = 0;
  int height = 0;
  // 0xAARRGGBB, row-major, width per row.
  std::vector<std::uint32_t> argb;
  mutable TintedCopy tinted{};
};

// Decodes PNG bytes: 16-bit channels reduced to 8, palettes and low bit
// depths expanded, grey made RGB, transparency information made alpha. A
// picture with neither alpha nor transparency information gets alpha 0 on
// its pure black pixels and 255 on all others. `betweenRows`, when given, is
// called before the header is read, before the first row and after every
// row: a program that shares its one thread lets other work run there in
// the meantime. The picture is the same either way.
std::optional<Picture> DecodePng(std::span<const std::uint8_t> bytes, const std::function<void()>& betweenRows = {});

// Reads a regular file by a program path (see NormalisePath) and decodes it.
std::optional<Picture> LoadPicture(std::string_view path, const std::function<void()>& betweenRows = {});

}  // namespace tug
