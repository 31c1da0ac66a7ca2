#include "canvas.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

#include "font.hpp"
#include "picture.hpp"

namespace tug {
namespace {

// Products of two full-range coordinates need more than 64 bits.
__extension__ using Int128 = __int128;

// The part of [start, start + length) that lies within [0, limit); empty when
// begin >= end. Computed in 64 bits so that no argument can overflow.
struct Span {
  int begin = 0;
  int end = 0;
  bool Empty() const { return begin >= end; }
};

Span ClipSpan(long long start, long long length, Span within) {
  const long long begin = std::max<long long>(start, within.begin);
  const long long end = std::min<long long>(start + length, within.end);
  if (end <= begin) return {};
  return {static_cast<int>(begin), static_cast<int>(end)};
}

Span Columns(const Rect& r) { return {r.x, r.x + r.w}; }
Span Rows(const Rect& r) { return {r.y, r.y + r.h}; }

std::uint8_t ClampChannel(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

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

ChannelTint TintFor(std::uint8_t k) {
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
bool Opaque(std::uint32_t pixel) { return (pixel >> 31) != 0; }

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

TintMode ModeFor(Rgb colour) {
  if (colour == Rgb{255, 255, 255}) return TintMode::Copy;
  if (colour.r == 255 || colour.g == 255 || colour.b == 255) return TintMode::MultiplyAndKeep;
  return TintMode::Multiply;
}

// The plain blit: what every faster one below must match pixel for pixel.
void TintRowPlain(const std::uint32_t* src, std::uint32_t* dst, int count, const PixelTint& tint) {
  for (int i = 0; i < count; ++i) {
    if (Opaque(src[i])) dst[i] = tint.Apply(src[i]);
  }
}

// Unused where every blit has a faster one (WebAssembly).
[[maybe_unused]] void TintBlitPlain(const Blit& blit, const PixelTint& tint) {
  for (int row = 0; row < blit.height; ++row) TintRowPlain(blit.SrcRow(row), blit.DstRow(row), blit.width, tint);
}

#if defined(__x86_64__)

// The faster blits tint a register of pixels at once: the bytes are widened
// to 16 bits, multiplied keeping the high half and narrowed back. Groups that
// are wholly transparent are skipped, which is most of a board track. The
// compiler's own vectorising of the plain row came out twice as slow.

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
    TintRowPlain(src + i, dst + i, width - i, tint);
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
    TintRowPlain(src + i, dst + i, width - i, tint);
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

void TintBlit(const Blit& blit, const PixelTint& tint, TintMode mode) {
  static const TintBlits& chosen = ChooseTintBlits();
  chosen[static_cast<std::size_t>(mode)](blit, tint);
}

#elif defined(__wasm_simd128__)

// WebAssembly's 128-bit registers, four pixels at a time, the way the x86
// blits above do it. It has no 16-bit multiply that keeps the high half but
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

void TintBlit(const Blit& blit, const PixelTint& tint, TintMode mode) {
  if (mode == TintMode::Copy) {
    TintBlitSimd128<TintMode::Copy>(blit, tint);
  } else {
    TintBlitSimd128<TintMode::Multiply>(blit, tint);
  }
}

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

#else

void TintBlit(const Blit& blit, const PixelTint& tint, TintMode) { TintBlitPlain(blit, tint); }

#endif

#if !defined(__wasm_simd128__)
// Elsewhere pictures are tinted as they are drawn: a tinted copy of the
// background would add a whole screen's memory to save little time.
std::pair<const std::uint32_t*, Rgb> BlitSource(const Picture& picture, Rgb colour) {
  return {picture.argb.data(), colour};
}
#endif

// Largest r with r * r <= n.
std::uint64_t FloorSqrt(std::uint64_t n) {
  auto r = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(n)));
  while (r > 0 && r * r > n) --r;
  while ((r + 1) * (r + 1) <= n) ++r;
  return r;
}

// The largest |X| still covered on a row: the largest r with r^2 h2 <= room.
// From one row to the next it moves little on a small oval, so it is walked
// from the row before's; a long walk, or none to start from, gives way to the
// square root and its division.
template <typename Wide>
long long LargestCovered(Wide room, Wide h2, long long previous) {
  constexpr int kLongestWalk = 8;
  long long r = previous;
  for (int step = 0; step < kLongestWalk && r >= 0; ++step) {
    if (Wide{r} * r * h2 > room) {
      --r;
    } else if (Wide{r + 1} * (r + 1) * h2 <= room) {
      ++r;
    } else {
      return r;
    }
  }
  return static_cast<long long>(FloorSqrt(static_cast<std::uint64_t>(room / h2)));
}

long long FloorDiv2(long long v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }
long long CeilDiv2(long long v) { return -FloorDiv2(-v); }

constexpr std::size_t kPixelCount = static_cast<std::size_t>(kScreenWidth) * kScreenHeight;

}  // namespace

Canvas::Canvas(const Canvas& other) : color_(other.color_), clip_(other.clip_) {
  if (other.pixels_ != nullptr) {
    own_.assign(other.pixels_, other.pixels_ + kPixelCount);
    pixels_ = own_.data();
  }
}

Canvas& Canvas::operator=(const Canvas& other) {
  if (this != &other) {
    // A lent canvas leaves the lent memory as it is.
    Canvas copy(other);
    own_.swap(copy.own_);
    pixels_ = own_.empty() ? nullptr : own_.data();
    color_ = other.color_;
    clip_ = other.clip_;
  }
  return *this;
}

std::uint32_t* Canvas::Pixels() const {
  if (pixels_ == nullptr) {
    own_.assign(kPixelCount, 0u);
    pixels_ = own_.data();
  }
  return pixels_;
}

void Canvas::MoveTo(std::uint32_t* memory) {
  if (memory == nullptr) {
    // Lent memory is left with its pixels copied out; a canvas already in
    // its own memory, or holding none, stays as it is.
    if (pixels_ != nullptr && own_.empty()) {
      own_.assign(pixels_, pixels_ + kPixelCount);
      pixels_ = own_.data();
    }
    return;
  }
  if (memory == pixels_) return;
  if (pixels_ == nullptr) {
    std::fill_n(memory, kPixelCount, 0u);
  } else {
    std::copy_n(pixels_, kPixelCount, memory);
  }
  pixels_ = memory;
  // Its own memory is given back rather than kept for a move back.
  std::vector<std::uint32_t>().swap(own_);
}

void Canvas::Cls() {
  // A canvas that holds no memory is black already.
  if (pixels_ == nullptr) return;
  if (clip_ == kWholeScreen) {
    std::fill_n(pixels_, kPixelCount, 0u);
    return;
  }
  for (int row = clip_.y; row < clip_.y + clip_.h; ++row) {
    std::uint32_t* line = Row(row);
    std::fill(line + clip_.x, line + clip_.x + clip_.w, 0u);
  }
}

void Canvas::SetClip(const Rect& clip) {
  const Span cols = ClipSpan(clip.x, clip.w, Columns(kWholeScreen));
  const Span rows = ClipSpan(clip.y, clip.h, Rows(kWholeScreen));
  if (cols.Empty() || rows.Empty()) {
    clip_ = Rect{};
    return;
  }
  clip_ = Rect{cols.begin, rows.begin, cols.end - cols.begin, rows.end - rows.begin};
}

void Canvas::SetColor(int r, int g, int b) { color_ = Rgb{ClampChannel(r), ClampChannel(g), ClampChannel(b)}; }

std::uint32_t Canvas::Pixel(int x, int y) const {
  if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight || pixels_ == nullptr) return 0;
  return pixels_[static_cast<std::size_t>(y) * kScreenWidth + x];
}

// Fills columns x0..x1-1 of row y; the caller has clipped all three.
void Canvas::FillRow(int y, int x0, int x1) {
  std::uint32_t* row = Row(y);
  std::fill(row + x0, row + x1, PackRgb(color_));
}

void Canvas::DrawRect(int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return;
  const Span cols = ClipSpan(x, w, Columns(clip_));
  const Span rows = ClipSpan(y, h, Rows(clip_));
  if (cols.Empty() || rows.Empty()) return;
  for (int row = rows.begin; row < rows.end; ++row) FillRow(row, cols.begin, cols.end);
}

// Bresenham's line in closed form: along the major axis step i lands on
// major + i, and the minor axis moves by i * minorDelta / majorDelta rounded to
// the nearest pixel (halves away from the start). The closed form lets the
// steps be limited to those on screen, so a line of any length costs at most
// one screen width or height.
void Canvas::DrawLine(int x1, int y1, int x2, int y2, bool lastPixel) {
  const long long dx = static_cast<long long>(x2) - x1;
  const long long dy = static_cast<long long>(y2) - y1;
  const bool xMajor = std::llabs(dx) >= std::llabs(dy);
  const long long majorStart = xMajor ? x1 : y1;
  const long long minorStart = xMajor ? y1 : x1;
  const long long majorDelta = std::llabs(xMajor ? dx : dy);
  const long long minorDelta = std::llabs(xMajor ? dy : dx);
  const int majorStep = (xMajor ? dx : dy) < 0 ? -1 : 1;
  const int minorStep = (xMajor ? dy : dx) < 0 ? -1 : 1;
  const Span majorRange = xMajor ? Columns(clip_) : Rows(clip_);
  const Span minorRange = xMajor ? Rows(clip_) : Columns(clip_);
  if (majorRange.Empty() || minorRange.Empty()) return;

  const long long steps = lastPixel ? majorDelta + 1 : majorDelta;
  // Steps whose major coordinate lies within the clip.
  long long first = majorStep > 0 ? majorRange.begin - majorStart : majorStart - (majorRange.end - 1);
  long long last = majorStep > 0 ? (majorRange.end - 1) - majorStart : majorStart - majorRange.begin;
  first = std::max<long long>(first, 0);
  last = std::min(last, steps - 1);

  if (first > last) return;

  // A row or a column, as every edge of a die is: no offsets to work out.
  if (minorDelta == 0) {
    if (minorStart < minorRange.begin || minorStart >= minorRange.end) return;
    const long long from = majorStart + majorStep * first;
    const long long to = majorStart + majorStep * last;
    const auto fixed = static_cast<int>(minorStart);
    const auto low = static_cast<int>(std::min(from, to));
    const auto high = static_cast<int>(std::max(from, to));
    if (xMajor) {
      FillRow(fixed, low, high + 1);
    } else {
      for (int row = low; row <= high; ++row) Row(row)[fixed] = PackRgb(color_);
    }
    return;
  }

  // The offset at step i is the quotient of 2 i minorDelta + majorDelta by
  // 2 majorDelta. It is divided out once, at the first step on screen; each
  // later step adds 2 minorDelta to the remainder, which carries at most one
  // into the offset since minorDelta <= majorDelta.
  const long long divisor = 2 * std::max<long long>(majorDelta, 1);
  const Int128 numerator = Int128{2} * first * minorDelta + majorDelta;
  auto offset = static_cast<long long>(numerator / divisor);
  auto remainder = static_cast<long long>(numerator % divisor);
  for (long long i = first; i <= last; ++i) {
    const long long minor = minorStart + minorStep * offset;
    if (minor >= minorRange.begin && minor < minorRange.end) {
      const long long major = majorStart + majorStep * i;
      const long long px = xMajor ? major : minor;
      const long long py = xMajor ? minor : major;
      Row(static_cast<int>(py))[px] = PackRgb(color_);
    }
    remainder += 2 * minorDelta;
    if (remainder >= divisor) {
      remainder -= divisor;
      ++offset;
    }
  }
}

// In doubled coordinates, with C = 2x + w and D = 2y + h, the pixel (px, py)
// has its centre at X = 2px + 1 - C, Y = 2py + 1 - D from the oval's centre,
// and is covered when X^2 h^2 + Y^2 w^2 <= w^2 h^2. Only pixels inside the box
// can be covered, so |X| <= w and |Y| <= h and the products fit in 128 bits;
// for ovals below 2^15 a side they fit in 64, whose division is much cheaper.
void Canvas::DrawOval(int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return;
  constexpr int kSmallOvalSide = 1 << 15;
  if (w < kSmallOvalSide && h < kSmallOvalSide) {
    FillOval<long long>(x, y, w, h);
  } else {
    FillOval<Int128>(x, y, w, h);
  }
}

template <typename Wide>
void Canvas::FillOval(int x, int y, int w, int h) {
  const Span cols = ClipSpan(x, w, Columns(clip_));
  const Span rows = ClipSpan(y, h, Rows(clip_));
  if (cols.Empty() || rows.Empty()) return;
  const long long c = 2LL * x + w;
  const long long d = 2LL * y + h;
  const Wide w2 = Wide{w} * w;
  const Wide h2 = Wide{h} * h;
  long long reach = -1;
  for (int py = rows.begin; py < rows.end; ++py) {
    const long long dy = 2LL * py + 1 - d;
    const Wide room = w2 * h2 - Wide{dy} * dy * w2;
    reach = LargestCovered(room, h2, reach);
    const long long left = std::max<long long>(CeilDiv2(c - 1 - reach), cols.begin);
    const long long right = std::min<long long>(FloorDiv2(c - 1 + reach) + 1, cols.end);
    if (left < right) FillRow(py, static_cast<int>(left), static_cast<int>(right));
  }
}

void Canvas::DrawPicture(const Picture& picture, int x, int y) {
  const Span cols = ClipSpan(x, picture.width, Columns(clip_));
  const Span rows = ClipSpan(y, picture.height, Rows(clip_));
  if (cols.Empty() || rows.Empty()) return;
  if (picture.argb.size() < static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height)) return;
  const auto srcTop = static_cast<std::size_t>(rows.begin - static_cast<long long>(y));
  const auto srcLeft = static_cast<std::size_t>(cols.begin - static_cast<long long>(x));
  const auto stride = static_cast<std::size_t>(picture.width);
  const auto [pixels, colour] = BlitSource(picture, color_);
  const Blit blit{pixels + srcTop * stride + srcLeft, stride, Row(rows.begin) + cols.begin, cols.end - cols.begin,
                  rows.end - rows.begin};
  TintBlit(blit, PixelTint::For(colour), ModeFor(colour));
}

// Glyph pixels are opaque white, so tinted they show exactly the colour. Only
// the set pixels are visited, a few per row, and only written: glyph rows lie
// a whole page apart, so reading them back would miss the cache every time.
void Canvas::DrawGlyph(const std::uint8_t* glyph, long long x, int y) {
  const Span cols = ClipSpan(x, kGlyphWidth, Columns(clip_));
  const Span rows = ClipSpan(y, kGlyphHeight, Rows(clip_));
  if (cols.Empty() || rows.Empty()) return;
  const std::uint32_t ink = PackRgb(color_);
  // Bit 7 - i stands for the pixel at x + i; those off screen are masked out.
  const auto shown = static_cast<unsigned>((0xFFu >> (cols.begin - x)) & (0xFFu << (x + kGlyphWidth - cols.end)));
  for (int row = rows.begin; row < rows.end; ++row) {
    std::uint32_t* line = Row(row);
    for (unsigned bits = glyph[row - static_cast<long long>(y)] & shown; bits != 0; bits &= bits - 1) {
      line[x + kGlyphWidth - 1 - std::countr_zero(bits)] = ink;
    }
  }
}

int Canvas::DrawText(std::string_view text, int x, int y) {
  return LayOutText(text, x, [&](unsigned char code, int penX) { DrawGlyph(GlyphRows(code), penX, y); });
}

}  // namespace tug
