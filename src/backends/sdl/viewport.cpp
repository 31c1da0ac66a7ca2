/*
 * Maps between canvas pixels and their scaled image in integer arithmetic. FitCanvas places the
 * image; the other functions count offsets from its corner, not the target's. FirstViewShowing
 * inverts ViewToCanvas, so both must keep the same pixel-centre rounding, or ViewOfCanvasRect
 * would pick the wrong pixels.
 */
#include "viewport.hpp"

#include <algorithm>
#include <cstdint>

namespace tug {
namespace {

// The smallest offset d >= 0 that shows canvas coordinate `canvasPos` or one
// beyond it, or viewSize when none does: the smallest d with
// (2d + 1) * canvasSize >= 2 * viewSize * canvasPos.
int FirstViewShowing(int canvasPos, int viewSize, int canvasSize) {
  const std::int64_t need = 2 * std::int64_t{viewSize} * canvasPos - canvasSize;
  if (need <= 0) return 0;
  const std::int64_t step = 2 * std::int64_t{canvasSize};
  // Rounds up: canvasPos 512 with sides 1440 and 1024 gives 1473536 / 2048 = 719.5, so 720.
  return static_cast<int>(std::min<std::int64_t>((need + step - 1) / step, viewSize));
}

}  // namespace

Viewport FitCanvas(int targetWidth, int targetHeight) {
  if (targetWidth <= 0 || targetHeight <= 0) return {};
  const std::int64_t width = targetWidth;
  const std::int64_t height = targetHeight;
  Viewport view;
  // Compares aspects without dividing. A 1920 x 1080 target fails this, so height rules: w = 1440,
  // x = 240.
  if (width * kScreenHeight <= height * kScreenWidth) {
    view.w = targetWidth;
    view.h = static_cast<int>(width * kScreenHeight / kScreenWidth);
  } else {
    view.h = targetHeight;
    view.w = static_cast<int>(height * kScreenWidth / kScreenHeight);
  }
  view.x = (targetWidth - view.w) / 2;
  view.y = (targetHeight - view.h) / 2;
  return view;
}

int ViewToCanvas(int offset, int viewSize, int canvasSize) {
  if (viewSize <= 0 || offset < 0) return 0;
  if (offset >= viewSize) return canvasSize - 1;
  // The centre, offset + 1/2, is doubled to stay whole.
  return static_cast<int>((2 * std::int64_t{offset} + 1) * canvasSize / (2 * std::int64_t{viewSize}));
}

int CanvasToView(int canvasPos, int viewSize, int canvasSize) {
  return std::min(FirstViewShowing(canvasPos, viewSize, canvasSize), viewSize - 1);
}

ViewBlock ViewOfCanvasRect(const Rect& rect, const Viewport& view) {
  const Rect shown = ClipToScreen(rect);
  if (shown.w <= 0 || shown.h <= 0) return {};
  const int right = shown.x + shown.w;
  const int bottom = shown.y + shown.h;
  const int x0 = FirstViewShowing(shown.x, view.w, kScreenWidth);
  const int y0 = FirstViewShowing(shown.y, view.h, kScreenHeight);
  // `right` is exclusive, so adjoining rects give blocks that meet without overlap.
  const int x1 = right == kScreenWidth ? view.w : FirstViewShowing(right, view.w, kScreenWidth);
  const int y1 = bottom == kScreenHeight ? view.h : FirstViewShowing(bottom, view.h, kScreenHeight);
  // When shrinking 1024 to 512, offset 0 shows column 1, so column 0 alone yields nothing.
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace tug
