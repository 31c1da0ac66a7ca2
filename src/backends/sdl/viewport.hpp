#pragma once
// Where the 1024 x 768 canvas lands in a screen of another size, and the way
// back: the canvas scaled to the whole target with its aspect kept, nearest
// neighbour, centred between black bars. Pure arithmetic, no screen.
#include "canvas.hpp"

namespace tug {

// Where the canvas lands inside a target of some size: the largest rectangle of
// the canvas's aspect that fits, centred.
struct Viewport {
  int x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const Viewport&, const Viewport&) = default;
};
Viewport FitCanvas(int targetWidth, int targetHeight);

// The canvas coordinate shown at offset `offset` of a viewport side of
// `viewSize` pixels, sampled at the target pixel's centre and clamped to the
// canvas, so offsets in the bars map to the nearest edge.
int ViewToCanvas(int offset, int viewSize, int canvasSize);
// The first viewport offset that shows canvas coordinate `canvasPos`.
int CanvasToView(int canvasPos, int viewSize, int canvasSize);

// A block of viewport pixels: offsets x..x+w-1 of rows y..y+h-1.
struct ViewBlock {
  int x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const ViewBlock&, const ViewBlock&) = default;
};
// The viewport pixels that show canvas pixels of `rect` (cut to the canvas):
// exactly those whose nearest-neighbour canvas pixel lies in it; empty when
// the scaling shows none of them.
ViewBlock ViewOfCanvasRect(const Rect& rect, const Viewport& view);

}  // namespace tug
