// The tinting kernel for x86-64: AVX-512 or AVX2, whichever the processor
// has, chosen as the program starts; the plain blit on one without AVX2.
#include <immintrin.h>

#include <bit>

#include "tint.hpp"

#if !defined(__x86_64__)
#error "tint_x86.cpp is for x86-64; src/draw/CMakeLists.txt chooses another kernel elsewhere"
#endif

namespace tug::tint {
namespace {

// The faster blits tint a register of pixels at once: the bytes are widened
// to 16 bits, multiplied keeping the high half and narrowed back. Groups that
// are wholly transparent are skipped, which is most of a board track. The
// compiler's own vectorising of the plain row came out twice as slow.

// The pixels of a row beyond the last whole register, a pixel at a time.
// Kept out of line: inlined into a kernel the compiler vectorises it for the
// kernel's registers, which costs more than it saves on the few pixels of a
// row's end.
[[gnu::noinline]] void TintRowEnd(const std::uint32_t* src, std::uint32_t* dst, int count, const PixelTint& tint) {
  TintRowPlain(src, dst, count, tint);
}

// Sixteen pixels a register; the mask of opaque pixels goes straight to a
// masked store, so the screen is never read.
template <TintMode kMode>
__attribute__((target("avx512f,avx512bw"))) void TintBlitAvx512(const Blit& blit, const PixelTint& tint) {
  const __m512i m = _mm512_set1_epi64(std::bit_cast<long long>(tint.multiplier));
  const __m512i k = _mm512_set1_epi64(std::bit_cast<long long>(tint.keep));
  const __m512i zero = _mm512_setzero_si512();
  const __m512i colourBytes = _mm512_set1_epi32(0x00FFFFFF);
  for (int row = 0; row < blit.height; ++row) {
    const std::uint32_t* src = blit.SrcRow(row);
    std::uint32_t* dst = blit.DstRow(row);
    const int width = blit.width;
    int i = 0;
    for (; i + 16 <= width; i += 16) {
      const __m512i pixels = _mm512_loadu_si512(src + i);
      const __mmask16 opaque = _mm512_cmplt_epi32_mask(pixels, zero);
      if (opaque == 0) continue;
      __m512i shown = _mm512_and_si512(pixels, colourBytes);
      if constexpr (kMode != TintMode::Copy) {
        __m512i low = _mm512_mulhi_epu16(_mm512_unpacklo_epi8(pixels, zero), m);
        __m512i high = _mm512_mulhi_epu16(_mm512_unpackhi_epi8(pixels, zero), m);
        if constexpr (kMode == TintMode::MultiplyAndKeep) {
          low = _mm512_add_epi16(low, _mm512_and_si512(_mm512_unpacklo_epi8(pixels, zero), k));
          high = _mm512_add_epi16(high, _mm512_and_si512(_mm512_unpackhi_epi8(pixels, zero), k));
        }
        shown = _mm512_packus_epi16(low, high);
      }
      _mm512_mask_storeu_epi32(dst + i, opaque, shown);
    }
    TintRowEnd(src + i, dst + i, width - i, tint);
  }
}

// Eight pixels a register; a wholly opaque group is stored without reading
// the screen, a mixed one is blended with it.
template <TintMode kMode>
__attribute__((target("avx2"))) void TintBlitAvx2(const Blit& blit, const PixelTint& tint) {
  const __m256i m = _mm256_set1_epi64x(std::bit_cast<long long>(tint.multiplier));
  const __m256i k = _mm256_set1_epi64x(std::bit_cast<long long>(tint.keep));
  const __m256i zero = _mm256_setzero_si256();
  const __m256i colourBytes = _mm256_set1_epi32(0x00FFFFFF);
  for (int row = 0; row < blit.height; ++row) {
    const std::uint32_t* src = blit.SrcRow(row);
    std::uint32_t* dst = blit.DstRow(row);
    const int width = blit.width;
    int i = 0;
    for (; i + 8 <= width; i += 8) {
      const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
      const int opaque = _mm256_movemask_ps(_mm256_castsi256_ps(pixels));
      if (opaque == 0) continue;
      __m256i shown = _mm256_and_si256(pixels, colourBytes);
      if constexpr (kMode != TintMode::Copy) {
        __m256i low = _mm256_mulhi_epu16(_mm256_unpacklo_epi8(pixels, zero), m);
        __m256i high = _mm256_mulhi_epu16(_mm256_unpackhi_epi8(pixels, zero), m);
        if constexpr (kMode == TintMode::MultiplyAndKeep) {
          low = _mm256_add_epi16(low, _mm256_and_si256(_mm256_unpacklo_epi8(pixels, zero), k));
          high = _mm256_add_epi16(high, _mm256_and_si256(_mm256_unpackhi_epi8(pixels, zero), k));
        }
        shown = _mm256_packus_epi16(low, high);
      }
      auto* out = reinterpret_cast<__m256i*>(dst + i);
      if (opaque != 0xFF) shown = _mm256_blendv_epi8(_mm256_loadu_si256(out), shown, _mm256_srai_epi32(pixels, 31));
      _mm256_storeu_si256(out, shown);
    }
    TintRowEnd(src + i, dst + i, width - i, tint);
  }
}

using TintBlitFunction = void (*)(const Blit&, const PixelTint&);
// One blit per mode, in the order of TintMode.
using TintBlits = std::array<TintBlitFunction, 3>;

constexpr TintBlits kAvx512Blits{TintBlitAvx512<TintMode::Copy>, TintBlitAvx512<TintMode::Multiply>,
                                 TintBlitAvx512<TintMode::MultiplyAndKeep>};
constexpr TintBlits kAvx2Blits{TintBlitAvx2<TintMode::Copy>, TintBlitAvx2<TintMode::Multiply>,
                               TintBlitAvx2<TintMode::MultiplyAndKeep>};
constexpr TintBlits kPlainBlits{TintBlitPlain, TintBlitPlain, TintBlitPlain};

// The widest registers the processor has; the plain blit on one without AVX2.
const TintBlits& ChooseTintBlits() {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) return kAvx512Blits;
  if (__builtin_cpu_supports("avx2")) return kAvx2Blits;
  return kPlainBlits;
}

}  // namespace

void TintBlit(const Blit& blit, const PixelTint& tint, TintMode mode) {
  static const TintBlits& chosen = ChooseTintBlits();
  chosen[static_cast<std::size_t>(mode)](blit, tint);
}

// Pictures are tinted as they are drawn: a tinted copy of the background
// would add a whole screen's memory to save little time.
std::pair<const std::uint32_t*, Rgb> BlitSource(const Picture& picture, Rgb colour) {
  return OwnPixels(picture, colour);
}

}  // namespace tug::tint
