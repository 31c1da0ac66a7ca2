#include "canvas.hpp"

#include <algorithm>
#include <cmath>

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

Span ClipSpan(long long start, long long length, int limit) {
  const long long begin = std::max<long long>(start, 0);
  const long long end = std::min<long long>(start + length, limit);
  if (end <= begin) return {};
  return {static_cast<int>(begin), static_cast<int>(end)};
}

std::uint8_t ClampChannel(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

std::array<std::uint32_t, 256> MakeTintTable(std::uint8_t colour, int shift) {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t c = 0; c < table.size(); ++c) table[c] = (c * colour / 255) << shift;
  return table;
}

// Largest r with r * r <= n.
std::uint64_t FloorSqrt(std::uint64_t n) {
  auto r = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(n)));
  while (r > 0 && r * r > n) --r;
  while ((r + 1) * (r + 1) <= n) ++r;
  return r;
}

long long FloorDiv2(long long v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }
long long CeilDiv2(long long v) { return -FloorDiv2(-v); }

}  // namespace

Canvas::Canvas() : pixels_(static_cast<std::size_t>(kScreenWidth) * kScreenHeight, 0) {
  SetColor(255, 255, 255);
}

void Canvas::Cls() { std::fill(pixels_.begin(), pixels_.end(), 0u); }

void Canvas::SetColor(int r, int g, int b) {
  color_ = Rgb{ClampChannel(r), ClampChannel(g), ClampChannel(b)};
  tintRed_ = MakeTintTable(color_.r, 16);
  tintGreen_ = MakeTintTable(color_.g, 8);
  tintBlue_ = MakeTintTable(color_.b, 0);
}

std::uint32_t Canvas::Pixel(int x, int y) const {
  if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) return 0;
  return pixels_[static_cast<std::size_t>(y) * kScreenWidth + x];
}

// Fills columns x0..x1-1 of row y; the caller has clipped all three.
void Canvas::FillRow(int y, int x0, int x1) {
  std::uint32_t* row = pixels_.data() + static_cast<std::size_t>(y) * kScreenWidth;
  std::fill(row + x0, row + x1, PackRgb(color_));
}

void Canvas::DrawRect(int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return;
  const Span cols = ClipSpan(x, w, kScreenWidth);
  const Span rows = ClipSpan(y, h, kScreenHeight);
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
  const int majorLimit = xMajor ? kScreenWidth : kScreenHeight;
  const int minorLimit = xMajor ? kScreenHeight : kScreenWidth;

  const long long steps = lastPixel ? majorDelta + 1 : majorDelta;
  // Steps whose major coordinate lies on screen.
  long long first = majorStep > 0 ? -majorStart : majorStart - (majorLimit - 1);
  long long last = majorStep > 0 ? (majorLimit - 1) - majorStart : majorStart;
  first = std::max<long long>(first, 0);
  last = std::min(last, steps - 1);

  for (long long i = first; i <= last; ++i) {
    const long long offset =
        majorDelta == 0 ? 0
                        : static_cast<long long>((Int128{2} * i * minorDelta + majorDelta) / (Int128{2} * majorDelta));
    const long long minor = minorStart + minorStep * offset;
    if (minor < 0 || minor >= minorLimit) continue;
    const long long major = majorStart + majorStep * i;
    const long long px = xMajor ? major : minor;
    const long long py = xMajor ? minor : major;
    pixels_[static_cast<std::size_t>(py) * kScreenWidth + static_cast<std::size_t>(px)] = PackRgb(color_);
  }
}

// In doubled coordinates, with C = 2x + w and D = 2y + h, the pixel (px, py)
// has its centre at X = 2px + 1 - C, Y = 2py + 1 - D from the oval's centre,
// and is covered when X^2 h^2 + Y^2 w^2 <= w^2 h^2. Only pixels inside the box
// can be covered, so |X| <= w and |Y| <= h and the products fit in 128 bits.
void Canvas::DrawOval(int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return;
  const Span cols = ClipSpan(x, w, kScreenWidth);
  const Span rows = ClipSpan(y, h, kScreenHeight);
  if (cols.Empty() || rows.Empty()) return;
  const long long c = 2LL * x + w;
  const long long d = 2LL * y + h;
  const Int128 w2 = Int128{w} * w;
  const Int128 h2 = Int128{h} * h;
  for (int py = rows.begin; py < rows.end; ++py) {
    const long long dy = 2LL * py + 1 - d;
    const Int128 room = w2 * h2 - Int128{dy} * dy * w2;
    // Largest |X| that is still covered on this row.
    const auto reach = static_cast<long long>(FloorSqrt(static_cast<std::uint64_t>(room / h2)));
    const long long left = std::max<long long>(CeilDiv2(c - 1 - reach), cols.begin);
    const long long right = std::min<long long>(FloorDiv2(c - 1 + reach) + 1, cols.end);
    if (left < right) FillRow(py, static_cast<int>(left), static_cast<int>(right));
  }
}

void Canvas::DrawPicture(const Picture& picture, int x, int y) {
  const Span cols = ClipSpan(x, picture.width, kScreenWidth);
  const Span rows = ClipSpan(y, picture.height, kScreenHeight);
  if (cols.Empty() || rows.Empty()) return;
  if (picture.argb.size() < static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height)) return;
  const long long srcLeft = static_cast<long long>(cols.begin) - x;
  for (int row = rows.begin; row < rows.end; ++row) {
    const std::uint32_t* src =
        picture.argb.data() + static_cast<std::size_t>(row - static_cast<long long>(y)) * picture.width + srcLeft;
    std::uint32_t* dst = pixels_.data() + static_cast<std::size_t>(row) * kScreenWidth;
    for (int col = cols.begin; col < cols.end; ++col, ++src) {
      // Mask mode: alpha 128 and up is opaque, below it the pixel is skipped.
      if ((*src >> 24) >= 128) dst[col] = Tint(*src);
    }
  }
}

// Glyph pixels are opaque white, so tinted they show exactly the colour.
void Canvas::DrawGlyph(const std::uint8_t* glyph, long long x, int y) {
  const Span cols = ClipSpan(x, kGlyphWidth, kScreenWidth);
  const Span rows = ClipSpan(y, kGlyphHeight, kScreenHeight);
  if (cols.Empty() || rows.Empty()) return;
  const std::uint32_t ink = PackRgb(color_);
  for (int row = rows.begin; row < rows.end; ++row) {
    const unsigned bits = glyph[row - static_cast<long long>(y)];
    std::uint32_t* dst = pixels_.data() + static_cast<std::size_t>(row) * kScreenWidth;
    for (int col = cols.begin; col < cols.end; ++col) {
      if (bits & (0x80u >> (col - x))) dst[col] = ink;
    }
  }
}

void Canvas::DrawText(std::string_view text, int x, int y) {
  long long penX = x;
  for (const char ch : text) {
    if (penX >= kScreenWidth) return;
    const std::uint8_t* glyph = GlyphRows(static_cast<unsigned char>(ch));
    if (glyph == nullptr) continue;
    DrawGlyph(glyph, penX, y);
    penX += kGlyphWidth;
  }
}

}  // namespace tug
