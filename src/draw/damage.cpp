/*
 * Gathers the changed parts of a frame into at most eight screen rectangles that stay more than a
 * small gap apart. Add cuts each one to the screen and absorbs its close neighbours; when a ninth
 * remains, MergeClosestPair joins two and feeds the union back through Add. Settle belongs after
 * the last Add, since it may replace the list by the whole screen.
 */
#include "damage.hpp"

#include <algorithm>

namespace tug {
namespace {

long long Area(const Rect& r) { return static_cast<long long>(r.w) * r.h; }

Rect Union(const Rect& a, const Rect& b) {
  const int left = std::min(a.x, b.x);
  const int top = std::min(a.y, b.y);
  return {left, top, std::max(a.x + a.w, b.x + b.w) - left, std::max(a.y + a.h, b.y + b.h) - top};
}

// Rectangles this close are drawn as one: that costs less than keeping them
// apart.
constexpr int kMergeGap = 8;

bool Close(const Rect& a, const Rect& b) {
  return a.x <= b.x + b.w + kMergeGap && b.x <= a.x + a.w + kMergeGap && a.y <= b.y + b.h + kMergeGap &&
         b.y <= a.y + a.h + kMergeGap;
}

}  // namespace

void Damage::MakeWhole() {
  rects_[0] = kWholeScreen;
  count_ = 1;
}

void Damage::Add(const Rect& added) {
  Rect r = ClipToScreen(added.x, added.y, added.w, added.h);
  if (Empty(r)) return;
  // Rectangles stay apart: one that comes close joins the new one, which may
  // then come close to another.
  for (std::size_t i = 0; i < count_;) {
    if (Close(rects_[i], r)) {
      r = Union(r, rects_[i]);
      rects_[i] = rects_[--count_];
      // The union has grown and may now reach a rectangle already passed, so the search starts
      // over.
      i = 0;
    } else {
      ++i;
    }
  }
  rects_[count_++] = r;
  if (count_ > kMaxRects) MergeClosestPair();
}

void Damage::MergeClosestPair() {
  std::size_t first = 0, second = 1;
  long long leastWaste = -1;
  for (std::size_t i = 0; i < count_; ++i) {
    for (std::size_t j = i + 1; j < count_; ++j) {
      const long long waste = Area(Union(rects_[i], rects_[j])) - Area(rects_[i]) - Area(rects_[j]);
      if (leastWaste < 0 || waste < leastWaste) {
        leastWaste = waste;
        first = i;
        second = j;
      }
    }
  }
  const Rect merged = Union(rects_[first], rects_[second]);
  // The higher index goes first: filling its slot from the end cannot move the rectangle at the
  // lower one.
  rects_[second] = rects_[--count_];
  rects_[first] = rects_[--count_];
  Add(merged);
}

void Damage::Settle() {
  long long area = 0;
  for (const Rect& r : Rects()) area += Area(r);
  if (2 * area > Area(kWholeScreen)) MakeWhole();
}

}  // namespace tug
