#pragma once
// Drawing a picture tinted by the colour (see canvas.hpp): the arithmetic
// every way of doing it shares, and the one kernel the build chooses in
// CMakeLists.txt, written for one instruction set: tint_x86.cpp (AVX-512 and
// AVX2, chosen as the program starts), tint_wasm_simd.cpp (WebAssembly's
// 128-bit SIMD, with a tinted copy of each picture) or tint_plain.cpp.
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "canvas.hpp"
#include "picture.hpp"

namespace tug::tint {

// Tinting shows a channel c under the colour's channel k as c * k / 255,
// rounded down. For k below 255 that is (c * m) >> 16 with
// m = ceil(k * 65536 / 255): m exceeds k * 65536 / 255 by less than 1, which
// adds less than 255 / 65536 < 1 / 255 to c * k / 255, whose fraction is a
// multiple of 1 / 255 no larger than 254 / 255, so the floor never moves. A
// channel with k = 255 is kept as it is instead, since that m needs 17 bits.
// One 16-bit multiply per channel is what lets whole rows be tinted in SIMD
// registers.
struct ChannelTint {
  std::uint16_t multiplier;
  std::uint16_t keep;
};

inline ChannelTint TintFor(std::uint8_t k) {
  if (k == 255) return {0, 0xFF};
  return {static_cast<std::uint16_t>((std::uint32_t{k} * 65536 + 254) / 255), 0};
}

// The tint of every byte of a 0xAARRGGBB pixel, blue byte first. The alpha
// byte is multiplied by 0 and not kept, so drawn pixels carry no alpha.
struct PixelTint {
  std::array<std::uint16_t, 4> multiplier;
  std::array<std::uint16_t, 4> keep;
  Rgb colour;

  static PixelTint For(Rgb colour) {
    const ChannelTint b = TintFor(colour.b), g = TintFor(colour.g), r = TintFor(colour.r);
    return {{b.multiplier, g.multiplier, r.multiplier, 0}, {b.keep, g.keep, r.keep, 0}, colour};
  }

  std::uint32_t Apply(std::uint32_t pixel) const {
    std::uint32_t shown = 0;
    for (int byte = 0; byte < 4; ++byte) {
      const std::uint32_t c = (pixel >> (8 * byte)) & 0xFF;
      shown |= (((c * multiplier[byte]) >> 16) + (c & keep[byte])) << (8 * byte);
    }
    return shown;
  }
};

// Mask mode: alpha 128 and up is opaque, that is, the top bit is set.
inline bool Opaque(std::uint32_t pixel) { return (pixel >> 31) != 0; }

// A block of picture rows and the screen rows they land on, both clipped.
struct Blit {
  const std::uint32_t* src;
  std::size_t srcStride;
  std::uint32_t* dst;
  int width;
  int height;

  const std::uint32_t* SrcRow(int row) const { return src + static_cast<std::size_t>(row) * srcStride; }
  std::uint32_t* DstRow(int row) const { return dst + static_cast<std::size_t>(row) * kScreenWidth; }
};

// What the colour asks of each picture pixel. A white colour leaves pictures
// as they are; a colour without a full channel needs no kept bytes. Each mode
// drops work from the one after it.
enum class TintMode { Copy, Multiply, MultiplyAndKeep };

inline TintMode ModeFor(Rgb colour) {
  if (colour == Rgb{255, 255, 255}) return TintMode::Copy;
  if (colour.r == 255 || colour.g == 255 || colour.b == 255) return TintMode::MultiplyAndKeep;
  return TintMode::Multiply;
}

// The plain blit: what every faster one must match pixel for pixel.
inline void TintRowPlain(const std::uint32_t* src, std::uint32_t* dst, int count, const PixelTint& tint) {
  for (int i = 0; i < count; ++i) {
    if (Opaque(src[i])) dst[i] = tint.Apply(src[i]);
  }
}

inline void TintBlitPlain(const Blit& blit, const PixelTint& tint) {
  for (int row = 0; row < blit.height; ++row) TintRowPlain(blit.SrcRow(row), blit.DstRow(row), blit.width, tint);
}

// Draws the block, tinted as `mode` asks.
void TintBlit(const Blit& blit, const PixelTint& tint, TintMode mode);

// The pixels a picture is drawn from under a colour, and the colour they are
// still to be tinted by.
std::pair<const std::uint32_t*, Rgb> BlitSource(const Picture& picture, Rgb colour);

// The picture's own pixels under the colour itself, for the kernels that
// tint pictures as they are drawn.
inline std::pair<const std::uint32_t*, Rgb> OwnPixels(const Picture& picture, Rgb colour) {
  return {picture.argb.data(), colour};
}

}  // namespace tug::tint
