/*
 * Records the draw calls of a frame and redraws only the parts of the canvas where they differ
 * from the frame shown before. Cls starts a record, the draw methods append to it, and EndFrame
 * compares it with the last one, replays it inside each damaged rectangle and keeps it for the
 * next comparison. Drawing that cannot be recorded goes straight to the canvas, after whatever was
 * pending, so the order of calls holds. It also sets touched_, which makes EndFrame report the
 * whole screen.
 */
#include "frame_recorder.hpp"

#include <algorithm>
#include <utility>

#include "font.hpp"
#include "picture.hpp"

namespace tug {
namespace {

// The part of a box on screen, or an empty rectangle; in 64 bits so that no
// argument can overflow.
Rect OnScreen(long long x, long long y, long long w, long long h) {
  const long long left = std::max<long long>(x, 0);
  const long long top = std::max<long long>(y, 0);
  const long long right = std::min<long long>(x + w, kScreenWidth);
  const long long bottom = std::min<long long>(y + h, kScreenHeight);
  if (right <= left || bottom <= top) return {};
  return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
          static_cast<int>(bottom - top)};
}

bool Empty(const Rect& r) { return r.w <= 0 || r.h <= 0; }

long long Area(const Rect& r) { return static_cast<long long>(r.w) * r.h; }

Rect Union(const Rect& a, const Rect& b) {
  const int left = std::min(a.x, b.x);
  const int top = std::min(a.y, b.y);
  return {left, top, std::max(a.x + a.w, b.x + b.w) - left, std::max(a.y + a.h, b.y + b.h) - top};
}

// Whether two rectangles overlap, or lie so close that drawing them as one
// costs less than keeping them apart.
bool Near(const Rect& a, const Rect& b, int gap) {
  return a.x <= b.x + b.w + gap && b.x <= a.x + a.w + gap && a.y <= b.y + b.h + gap && b.y <= a.y + a.h + gap;
}

// In pixels: a box ending at x = 10 joins one starting at 18, but not one starting at 19.
constexpr int kMergeGap = 8;

}  // namespace

void FrameRecord::Clear() {
  calls_.clear();
  glyphs_.clear();
}

// Calls that show nothing on screen are dropped here, so they neither fill the record nor count as
// a difference between frames.
void FrameRecord::Add(DrawCall call) {
  if (!Empty(call.bounds)) calls_.push_back(call);
}

void FrameRecord::AddRect(Rgb colour, int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return;
  Add({.kind = DrawCall::Kind::Rect, .colour = colour, .args = {x, y, w, h}, .bounds = OnScreen(x, y, w, h)});
}

// A line stays within the box of its two ends.
void FrameRecord::AddLine(Rgb colour, int x1, int y1, int x2, int y2, bool lastPixel) {
  const long long left = std::min(x1, x2);
  const long long top = std::min(y1, y2);
  const Rect box = OnScreen(left, top, std::max<long long>(x1, x2) - left + 1, std::max<long long>(y1, y2) - top + 1);
  Add({.kind = DrawCall::Kind::Line, .lastPixel = lastPixel, .colour = colour, .args = {x1, y1, x2, y2}, .bounds = box});
}

void FrameRecord::AddOval(Rgb colour, int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return;
  Add({.kind = DrawCall::Kind::Oval, .colour = colour, .args = {x, y, w, h}, .bounds = OnScreen(x, y, w, h)});
}

void FrameRecord::AddPicture(Rgb colour, const Picture& picture, int x, int y) {
  // Canvas::DrawPicture draws nothing of a picture whose pixels are short.
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.argb.size() < static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height)) {
    return;
  }
  // Only the address of the picture is kept, and Replay reads through it: the picture must stay
  // alive and in place until the record has been drawn.
  Add({.kind = DrawCall::Kind::Picture,
       .colour = colour,
       .args = {x, y, picture.width, picture.height},
       .picture = &picture,
       .pixels = picture.argb.data(),
       .bounds = OnScreen(x, y, picture.width, picture.height)});
}

// Only glyphs that can reach the screen are kept: at most one more than fit
// across it, however long the text.
int FrameRecord::AddText(Rgb colour, std::string_view text, int x, int y) {
  const bool rowsShow = y > -kGlyphHeight && y < kScreenHeight;
  DrawCall call;
  call.kind = DrawCall::Kind::Text;
  call.colour = colour;
  // An offset rather than a pointer, since glyphs_ may move its storage as it grows.
  call.firstGlyph = static_cast<std::uint32_t>(glyphs_.size());
  const int end = LayOutText(text, x, [&](const std::uint8_t*, unsigned char code, int penX) {
    if (!rowsShow || penX <= -kGlyphWidth) return;
    // The call starts at the first glyph kept, not at x, so that replaying the shortened text puts
    // its glyphs where they belong.
    if (call.glyphCount == 0) call.args = {penX, y, 0, 0};
    glyphs_.push_back(static_cast<char>(code));
    ++call.glyphCount;
  });
  // The end position covers the whole text, even when no glyph was kept.
  if (call.glyphCount == 0) return end;
  call.bounds = OnScreen(call.args[0], y, static_cast<long long>(kGlyphWidth) * call.glyphCount, kGlyphHeight);
  Add(call);
  return end;
}

std::string_view FrameRecord::Glyphs(const DrawCall& call) const {
  return {glyphs_.data() + call.firstGlyph, call.glyphCount};
}

// Compares what a call draws. The glyphs are compared as text, because firstGlyph shifts with any
// earlier text in the frame; pictures are compared by address, not by content. Bounds follow from
// the other values and need no test.
bool FrameRecord::Same(std::size_t i, const FrameRecord& other, std::size_t j) const {
  const DrawCall& a = calls_[i];
  const DrawCall& b = other.calls_[j];
  return a.kind == b.kind && a.lastPixel == b.lastPixel && a.colour == b.colour && a.args == b.args &&
         a.picture == b.picture && a.pixels == b.pixels && Glyphs(a) == other.Glyphs(b);
}

void FrameRecord::Replay(Canvas& canvas) const {
  const Rgb colour = canvas.Color();
  const Rect clip = canvas.Clip();
  for (const DrawCall& call : calls_) {
    // A gap of -1 demands a shared pixel; with 0, boxes that merely touch would pass.
    if (!Near(call.bounds, clip, -1)) continue;
    canvas.SetColor(call.colour.r, call.colour.g, call.colour.b);
    const auto& [a, b, c, d] = call.args;
    switch (call.kind) {
      case DrawCall::Kind::Rect:
        canvas.DrawRect(a, b, c, d);
        break;
      case DrawCall::Kind::Line:
        canvas.DrawLine(a, b, c, d, call.lastPixel);
        break;
      case DrawCall::Kind::Oval:
        canvas.DrawOval(a, b, c, d);
        break;
      case DrawCall::Kind::Picture:
        canvas.DrawPicture(*call.picture, a, b);
        break;
      case DrawCall::Kind::Text:
        canvas.DrawText(Glyphs(call), a, b);
        break;
    }
  }
  // The program's current colour lives in the canvas, so a replay must leave it as it was.
  canvas.SetColor(colour.r, colour.g, colour.b);
}

void Damage::MakeWhole() {
  rects_[0] = kWholeScreen;
  count_ = 1;
}

void Damage::Add(const Rect& added) {
  Rect r = OnScreen(added.x, added.y, added.w, added.h);
  if (Empty(r)) return;
  // Rectangles stay apart: one that comes near joins the new one, which may
  // then come near another.
  for (std::size_t i = 0; i < count_;) {
    if (Near(rects_[i], r, kMergeGap)) {
      r = Union(r, rects_[i]);
      // The last rectangle fills the hole, and the scan restarts because the grown r may now be
      // near one it has already passed.
      rects_[i] = rects_[--count_];
      i = 0;
    } else {
      ++i;
    }
  }
  // The count may reach kMaxRects + 1 for a moment, so the array needs that extra slot.
  rects_[count_++] = r;
  if (count_ > kMaxRects) MergeClosestPair();
}

// Joins the two rectangles whose union adds the least area that neither covers. Two 10x10 boxes at
// x = 0 and x = 30 in one row have a union of 400 pixels, a waste of 200. Needs at least two
// rectangles.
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
  // The higher index goes first: if second is the last entry, filling first beforehand would move
  // it there and then drop the wrong rectangle.
  rects_[second] = rects_[--count_];
  rects_[first] = rects_[--count_];
  // Two entries are gone by now, so this Add cannot exceed kMaxRects and call back here.
  Add(merged);
}

void Damage::Settle() {
  long long area = 0;
  for (const Rect& r : Rects()) area += Area(r);
  // Once more than half the screen is damaged, one full redraw replaces the separate ones.
  if (2 * area > Area(kWholeScreen)) MakeWhole();
}

// Skips the equal calls at both ends and damages the bounds of what remains, old and new, so a
// moved shape is erased and redrawn. If one call is inserted after the second of five, opening is
// 2 and closing is 3, and only the new call is damaged.
void FindDamage(const FrameRecord& before, const FrameRecord& after, Damage& damage) {
  damage.Clear();
  const std::size_t n = before.Size();
  const std::size_t m = after.Size();
  std::size_t opening = 0;
  while (opening < n && opening < m && before.Same(opening, after, opening)) ++opening;
  std::size_t closing = 0;
  // Subtracting opening keeps a call from being counted in both runs when one frame repeats equal
  // calls.
  while (closing < n - opening && closing < m - opening && before.Same(n - 1 - closing, after, m - 1 - closing)) {
    ++closing;
  }
  // Between the equal runs, runs of the same length are paired call for call:
  // any pairing that keeps the calls' order is as exact.
  const bool paired = n == m;
  for (std::size_t i = opening; i < n - closing; ++i) {
    if (!paired || !before.Same(i, after, i)) damage.Add(before.Call(i).bounds);
  }
  for (std::size_t j = opening; j < m - closing; ++j) {
    if (!paired || !before.Same(j, after, j)) damage.Add(after.Call(j).bounds);
  }
  damage.Settle();
}

void FrameRecorder::SetRecording(bool on) {
  // Calls recorded so far would otherwise never reach the canvas.
  if (!on) DrawPending();
  on_ = on;
  shownKnown_ = false;
  screenCurrent_ = false;
}

void FrameRecorder::Cls() {
  if (!on_) {
    canvas_.Cls();
    return;
  }
  // A second Cls within a frame discards the calls before it, since it would have covered them.
  current_.Clear();
  recording_ = true;
}

// Returns whether the next call goes into the record; if not, the caller draws it at once. A full
// record is drawn first, so that the call lands on top of it.
bool FrameRecorder::RecordNext() {
  if (!recording_) {
    touched_ = true;
    return false;
  }
  if (!current_.Full()) return true;
  DrawPending();
  return false;
}

void FrameRecorder::DrawRect(int x, int y, int w, int h) {
  if (RecordNext()) {
    current_.AddRect(canvas_.Color(), x, y, w, h);
  } else {
    canvas_.DrawRect(x, y, w, h);
  }
}

void FrameRecorder::DrawLine(int x1, int y1, int x2, int y2, bool lastPixel) {
  if (RecordNext()) {
    current_.AddLine(canvas_.Color(), x1, y1, x2, y2, lastPixel);
  } else {
    canvas_.DrawLine(x1, y1, x2, y2, lastPixel);
  }
}

void FrameRecorder::DrawOval(int x, int y, int w, int h) {
  if (RecordNext()) {
    current_.AddOval(canvas_.Color(), x, y, w, h);
  } else {
    canvas_.DrawOval(x, y, w, h);
  }
}

void FrameRecorder::DrawPicture(const Picture& picture, int x, int y) {
  if (RecordNext()) {
    current_.AddPicture(canvas_.Color(), picture, x, y);
  } else {
    canvas_.DrawPicture(picture, x, y);
  }
}

int FrameRecorder::DrawText(std::string_view text, int x, int y) {
  if (RecordNext()) return current_.AddText(canvas_.Color(), text, x, y);
  return canvas_.DrawText(text, x, y);
}

// Gives up the record by drawing it in full. Later calls go straight to the canvas until the next
// Cls.
void FrameRecorder::DrawPending() {
  if (!recording_) return;
  canvas_.SetClip(kWholeScreen);
  canvas_.Cls();
  current_.Replay(canvas_);
  current_.Clear();
  recording_ = false;
  touched_ = true;
}

Canvas& FrameRecorder::HandOut() {
  DrawPending();
  // The caller may now draw unseen, so the frame counts as touched even if nothing was pending.
  touched_ = true;
  return canvas_;
}

void FrameRecorder::Redraw(const Damage& damage) {
  for (const Rect& r : damage.Rects()) {
    canvas_.SetClip(r);
    canvas_.Cls();
    // Replays the whole record, not just the changed calls, because unchanged ones may lie above
    // or below them in the same rectangle.
    current_.Replay(canvas_);
  }
  canvas_.SetClip(kWholeScreen);
}

std::span<const Rect> FrameRecorder::EndFrame() {
  damage_.Clear();
  if (recording_) {
    // A comparison is valid only if shown_ describes the canvas, the screen still holds that
    // frame, and nothing was drawn past the record.
    if (shownKnown_ && screenCurrent_ && !touched_) {
      FindDamage(shown_, current_, damage_);
    } else {
      damage_.MakeWhole();
    }
    Redraw(damage_);
    std::swap(shown_, current_);
    current_.Clear();
    shownKnown_ = true;
  } else if (touched_ || !on_) {
    damage_.MakeWhole();
    // The canvas no longer matches shown_, so the next recorded frame must be drawn whole.
    shownKnown_ = false;
  } else if (!screenCurrent_) {
    // Nothing drawn since the frame before, but the screen has lost it.
    damage_.MakeWhole();
  }
  recording_ = false;
  touched_ = false;
  screenCurrent_ = true;
  // The span points into damage_ and holds until the next EndFrame; it is empty if nothing
  // changed.
  return damage_.Rects();
}

}  // namespace tug
