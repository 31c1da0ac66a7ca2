#pragma once
// The software 2D layer: one 1024 x 768 framebuffer and the drawing operations.
//
// Contract:
//  - Pixels are 32-bit 0x00RRGGBB, row-major, 1024 per row, origin top-left.
//  - One drawing colour, white (255, 255, 255) when the canvas is made; SetColor
//    changes it and it stays in effect until set again.
//  - Rectangles, lines and ovals are written opaque in the drawing colour.
//  - Pictures and text are tinted: each channel becomes channel * colour / 255.
//  - Mask mode: a picture pixel with alpha 128 or more is written opaque, one
//    below 128 is not written. Nothing is ever blended.
//  - Ovals are filled and sampled at pixel centres.
//  - Every operation is clipped to the screen: no argument makes it write
//    outside the framebuffer.
//  - A clip rectangle, the whole screen unless set, narrows every operation
//    (Cls included) further: inside it each writes exactly the pixels it
//    writes without it, outside it none.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "font.hpp"

namespace tug {

inline constexpr int kScreenWidth = 1024;
inline constexpr int kScreenHeight = 768;

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr std::uint32_t PackRgb(Rgb c) {
  return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | std::uint32_t{c.b};
}
inline constexpr Rgb UnpackRgb(std::uint32_t p) {
  return Rgb{static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
             static_cast<std::uint8_t>(p)};
}

// A rectangle of canvas pixels: columns x..x+w-1 of rows y..y+h-1.
struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};
inline constexpr Rect kWholeScreen{0, 0, kScreenWidth, kScreenHeight};

// The part of the box (x, y, w, h) on the screen, or an empty rectangle
// (all zero) when none of it is; in 64 bits, so that no argument can overflow.
constexpr Rect ClipToScreen(long long x, long long y, long long w, long long h) {
  const long long left = x > 0 ? x : 0;
  const long long top = y > 0 ? y : 0;
  const long long right = x + w < kScreenWidth ? x + w : kScreenWidth;
  const long long bottom = y + h < kScreenHeight ? y + h : kScreenHeight;
  if (right <= left || bottom <= top) return {};
  return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
          static_cast<int>(bottom - top)};
}
constexpr Rect ClipToScreen(const Rect& r) { return ClipToScreen(r.x, r.y, r.w, r.h); }

struct Picture;

// Lays text out in the built-in 8 x 16 font from x: calls place(code, penX)
// for every character that has a glyph, in order, and returns where the next
// character would go. Bytes outside 32..127 take no room; once the pen is past
// the right edge the rest of the text is not looked at.
template <typename Place>
int LayOutText(std::string_view text, int x, Place&& place) {
  int penX = x;
  for (const char ch : text) {
    if (penX >= kScreenWidth) break;
    const auto code = static_cast<unsigned char>(ch);
    if (!HasGlyph(code)) continue;
    place(code, penX);
    penX += kGlyphWidth;  // cannot overflow: penX was below the screen width
  }
  return penX;
}

// The canvas's pixels live in memory of its own, made on first need (until
// then every pixel is black and nothing is held), or in memory it is lent,
// such as a screen's own, where frames are then drawn straight. Moving between
// them carries the pixels over.
class Canvas {
 public:
  Canvas() = default;
  // A copy has the same pixels, in memory of its own.
  Canvas(const Canvas& other);
  Canvas& operator=(const Canvas& other);
  ~Canvas() = default;

  // Moves the canvas into `memory` (kScreenWidth * kScreenHeight pixels,
  // kScreenWidth to a row, kept alive by the lender until the canvas moves
  // again), carrying its pixels over; nullptr moves it back into memory of
  // its own.
  void MoveTo(std::uint32_t* memory);
  // Whether the canvas lives in `memory`.
  bool LivesIn(const void* memory) const { return memory != nullptr && pixels_ == memory; }

  // Clears every pixel to black. The drawing colour is left alone.
  void Cls();
  // Channels outside 0..255 are clamped.
  void SetColor(int r, int g, int b);
  Rgb Color() const { return color_; }

  // Limits every later operation to `clip` (cut to the screen; empty when it
  // misses the screen) until it is set again.
  void SetClip(const Rect& clip);
  const Rect& Clip() const { return clip_; }

  // Fills columns x..x+w-1 of rows y..y+h-1.
  void DrawRect(int x, int y, int w, int h);
  // One pixel wide from (x1, y1) to (x2, y2); the end pixel only when lastPixel.
  void DrawLine(int x1, int y1, int x2, int y2, bool lastPixel);
  // Fills the ellipse inscribed in the box (x, y, w, h), box in pixel-edge
  // coordinates: a pixel is covered when its centre lies inside or on it.
  void DrawOval(int x, int y, int w, int h);
  // Draws the picture whole with its top-left corner at (x, y), masked and tinted.
  void DrawPicture(const Picture& picture, int x, int y);
  // Draws text in the built-in 8 x 16 font, first cell's corner at (x, y),
  // tinted; bytes outside 32..127 are skipped and take no room.
  // Returns where the next character would go; once that is past the right
  // edge the rest of the text is not looked at.
  int DrawText(std::string_view text, int x, int y);

  // The pixel at (x, y), or 0 outside the screen.
  std::uint32_t Pixel(int x, int y) const;
  // All pixels, kScreenWidth to a row; asking makes the memory if there is
  // none yet.
  const std::uint32_t* Data() const { return Pixels(); }
  std::uint32_t* Data() { return Pixels(); }

 private:
  std::uint32_t* Pixels() const;
  std::uint32_t* Row(int y) { return Pixels() + static_cast<std::size_t>(y) * kScreenWidth; }
  void FillRow(int y, int x0, int x1);
  // DrawOval's rows, with products formed in `Wide`.
  template <typename Wide>
  void FillOval(int x, int y, int w, int h);
  void DrawGlyph(const std::uint8_t* rows, long long x, int y);

  // Where the pixels are: own_'s memory, lent memory, or nullptr while the
  // canvas is black and holds none. Made on first need, even when the canvas
  // is only read, hence mutable.
  mutable std::uint32_t* pixels_ = nullptr;
  mutable std::vector<std::uint32_t> own_;
  Rgb color_{255, 255, 255};
  Rect clip_ = kWholeScreen;
};

}  // namespace tug
