// The tinting kernel for WebAssembly with 128-bit SIMD (-msimd128, built
// when TUGDICE_WASM_SIMD is on): four pixels an instruction, and each picture
// drawn from a copy of itself tinted by its last colour.
#include <wasm_simd128.h>

#include "tint.hpp"

#if !defined(__wasm_simd128__)
#error "tint_wasm_simd.cpp needs WebAssembly SIMD (-msimd128); src/draw/CMakeLists.txt chooses another kernel without it"
#endif

namespace tug::tint {
namespace {

// WebAssembly's 128-bit registers, four pixels at a time, as tint_x86.cpp's
// kernels take eight or sixteen. It has no 16-bit multiply that keeps the high half but
// does have byte by byte products, so a channel is c * k / 255 computed
// directly: for p = c * k, (p + 1 + (p >> 8)) >> 8 equals p / 255 rounded
// down for every pair of bytes, and k = 255 keeps c. Without this the board
// frame took 33 times as long as natively. The rounding average
// (a + b + 1) >> 1 adds p, p >> 8 and the 1 in one step, so that sum shifted
// by 8 is the average shifted by 7, one operation fewer per register.
v128_t DivideBy255(v128_t products) {
  return wasm_u16x8_shr(wasm_u16x8_avgr(products, wasm_u16x8_shr(products, 8)), 7);
}

// Four pixels as they are shown: the colour bytes, tinted unless copied.
template <TintMode kMode>
v128_t Tinted(v128_t pixels, v128_t k) {
  if constexpr (kMode == TintMode::Copy) {
    return wasm_v128_and(pixels, wasm_i32x4_splat(0x00FFFFFF));
  } else {
    return wasm_u8x16_narrow_i16x8(DivideBy255(wasm_u16x8_extmul_low_u8x16(pixels, k)),
                                   DivideBy255(wasm_u16x8_extmul_high_u8x16(pixels, k)));
  }
}

// Four pixels onto the screen: the opaque ones shown, the others leaving the
// screen as it is; the screen is read only when the group is mixed.
template <TintMode kMode>
void TintGroup(v128_t pixels, std::uint32_t* dst, v128_t k) {
  const std::uint32_t opaque = wasm_i32x4_bitmask(pixels);
  if (opaque == 0) return;
  v128_t shown = Tinted<kMode>(pixels, k);
  if (opaque != 0xF) shown = wasm_v128_bitselect(shown, wasm_v128_load(dst), wasm_i32x4_shr(pixels, 31));
  wasm_v128_store(dst, shown);
}

// Sixteen pixels a step, so that a wholly opaque or wholly transparent run
// (a background, the gaps of a track) costs one test per step.
template <TintMode kMode>
void TintBlitSimd128(const Blit& blit, const PixelTint& tint) {
  // The colour's bytes beside each pixel's: blue, green, red, and 0 for alpha.
  const v128_t k = wasm_i32x4_splat(static_cast<std::int32_t>(PackRgb(tint.colour)));
  for (int row = 0; row < blit.height; ++row) {
    const std::uint32_t* src = blit.SrcRow(row);
    std::uint32_t* dst = blit.DstRow(row);
    int i = 0;
    for (; i + 16 <= blit.width; i += 16) {
      const std::array<v128_t, 4> pixels{wasm_v128_load(src + i), wasm_v128_load(src + i + 4),
                                         wasm_v128_load(src + i + 8), wasm_v128_load(src + i + 12)};
      const v128_t anyOpaque = wasm_v128_or(wasm_v128_or(pixels[0], pixels[1]), wasm_v128_or(pixels[2], pixels[3]));
      if (wasm_i32x4_bitmask(anyOpaque) == 0) continue;
      const v128_t signs = wasm_v128_and(wasm_v128_and(pixels[0], pixels[1]), wasm_v128_and(pixels[2], pixels[3]));
      if (wasm_i32x4_bitmask(signs) == 0xF) {
        for (int group = 0; group < 4; ++group) wasm_v128_store(dst + i + 4 * group, Tinted<kMode>(pixels[group], k));
        continue;
      }
      for (int group = 0; group < 4; ++group) TintGroup<kMode>(pixels[group], dst + i + 4 * group, k);
    }
    for (; i + 4 <= blit.width; i += 4) TintGroup<kMode>(wasm_v128_load(src + i), dst + i, k);
    TintRowPlain(src + i, dst + i, blit.width - i, tint);
  }
}

}  // namespace

void TintBlit(const Blit& blit, const PixelTint& tint, TintMode mode) {
  if (mode == TintMode::Copy) {
    TintBlitSimd128<TintMode::Copy>(blit, tint);
  } else {
    TintBlitSimd128<TintMode::Multiply>(blit, tint);
  }
}

namespace {

// Tinting costs WebAssembly about three times what copying does, and a
// picture is drawn in the same colour frame after frame. So each picture
// keeps a copy of itself tinted by the last colour it was drawn in, made
// again when the colour or its pixels change, and is drawn from it as a copy.
// A tinted pixel is exactly the one the blit would show, with the picture's
// alpha put back, so the copy blit shows the same pixels where it would.
void MakeTintedCopy(const Picture& picture, const PixelTint& tint) {
  TintedCopy& copy = picture.tinted;
  const std::size_t count = picture.argb.size();
  const std::uint32_t* src = picture.argb.data();
  copy.argb.resize(count);
  const v128_t k = wasm_i32x4_splat(static_cast<std::int32_t>(PackRgb(tint.colour)));
  const v128_t alpha = wasm_i32x4_splat(static_cast<std::int32_t>(0xFF000000u));
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const v128_t pixels = wasm_v128_load(src + i);
    wasm_v128_store(copy.argb.data() + i,
                    wasm_v128_or(Tinted<TintMode::Multiply>(pixels, k), wasm_v128_and(pixels, alpha)));
  }
  for (; i < count; ++i) copy.argb[i] = tint.Apply(src[i]) | (src[i] & 0xFF000000u);
  copy.source = src;
  copy.pixels = count;
  copy.colour = PackRgb(tint.colour);
}

}  // namespace

// The pixels a picture is drawn from under a colour, and the colour they are
// still to be tinted by: white for a tinted copy.
std::pair<const std::uint32_t*, Rgb> BlitSource(const Picture& picture, Rgb colour) {
  if (ModeFor(colour) == TintMode::Copy) return {picture.argb.data(), colour};
  const TintedCopy& copy = picture.tinted;
  if (copy.source != picture.argb.data() || copy.pixels != picture.argb.size() || copy.colour != PackRgb(colour)) {
    MakeTintedCopy(picture, PixelTint::For(colour));
  }
  return {copy.argb.data(), Rgb{255, 255, 255}};
}

}  // namespace tug::tint
