// The canvas's drawing operations, to the contract at the top of canvas.hpp.
// Each primitive first cuts its rows and columns to the clip rectangle, in
// 64-bit (or, for products, 128-bit) arithmetic so that no argument can
// overflow, then writes only what lies inside; pictures are tinted by the
// kernel the build chose (tint.hpp).
#include "canvas.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#include "font.hpp"
#include "picture.hpp"
#include "tint.hpp"

namespace tug {
namespace {

// Products of two full-range coordinates need more than 64 bits.
__extension__ using Int128 = __int128;

// Columns or rows [begin, end); empty when begin >= end.
struct Span {
  int begin = 0;
  int end = 0;
  bool Empty() const { return begin >= end; }
};

// The part of [start, start + length) that lies within the span `within`.
// Computed in 64 bits so that no argument can overflow.
Span ClipSpan(long long start, long long length, Span within) {
  const long long begin = std::max<long long>(start, within.begin);
  const long long end = std::min<long long>(start + length, within.end);
  if (end <= begin) return {};
  return {static_cast<int>(begin), static_cast<int>(end)};
}

Span Columns(const Rect& r) { return {r.x, r.x + r.w}; }
Span Rows(const Rect& r) { return {r.y, r.y + r.h}; }

std::uint8_t ClampChannel(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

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

void Canvas::SetClip(const Rect& clip) { clip_ = ClipToScreen(clip); }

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
  const auto [pixels, colour] = tint::BlitSource(picture, color_);
  const tint::Blit blit{pixels + srcTop * stride + srcLeft, stride, Row(rows.begin) + cols.begin, cols.end - cols.begin,
                  rows.end - rows.begin};
  tint::TintBlit(blit, tint::PixelTint::For(colour), tint::ModeFor(colour));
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
