#pragma once
// The changed part of a frame: the few rectangles of the screen that are
// drawn again and sent when a frame ends (FrameRecorder::EndFrame), or the
// whole screen when most of it changed.
#include <array>
#include <cstddef>
#include <span>

#include "canvas.hpp"

namespace tug {

// Whether a rectangle holds no pixel.
constexpr bool Empty(const Rect& r) { return r.w <= 0 || r.h <= 0; }

// Whether two rectangles, neither of them empty, share a pixel.
constexpr bool Overlaps(const Rect& a, const Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// A few disjoint rectangles, or the whole screen.
class Damage {
 public:
  static constexpr std::size_t kMaxRects = 8;

  void Clear() { count_ = 0; }
  void MakeWhole();
  // Adds the part of `r` on screen, merging rectangles that touch it; past
  // kMaxRects the two whose union wastes least are merged.
  void Add(const Rect& r);
  // The whole screen once the rectangles cover more than half of it.
  void Settle();
  std::span<const Rect> Rects() const { return {rects_.data(), count_}; }
  bool Whole() const { return count_ == 1 && rects_[0] == kWholeScreen; }

 private:
  void MergeClosestPair();

  std::array<Rect, kMaxRects + 1> rects_{};
  std::size_t count_ = 0;
};

}  // namespace tug
