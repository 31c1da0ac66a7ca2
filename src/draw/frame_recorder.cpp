/*
 * Turns a frame's drawing calls into a list, compares it with the list of the frame already shown,
 * and repaints only the rectangles where the two differ. Cls starts a recorded frame: calls are
 * counted off against shown_ while they match, and from the first visible difference on they are
 * collected in current_. Without a Cls, or once DrawPending has painted the list, calls go
 * straight to the canvas. EndFrame brings the canvas up to date and returns the changed
 * rectangles. The canvas's own colour serves as the current colour throughout, so a replay has to
 * put it back.
 */
#include "frame_recorder.hpp"

#include <algorithm>
#include <utility>

#include "font.hpp"
#include "picture.hpp"

namespace tug {
DrawCall RectCall(Rgb colour, int x, int y, int w, int h) {
  return {.kind = DrawCall::Kind::Rect, .colour = colour, .args = {x, y, w, h}, .bounds = {}};
}

DrawCall LineCall(Rgb colour, int x1, int y1, int x2, int y2, bool lastPixel) {
  return {.kind = DrawCall::Kind::Line, .lastPixel = lastPixel, .colour = colour, .args = {x1, y1, x2, y2}, .bounds = {}};
}

DrawCall OvalCall(Rgb colour, int x, int y, int w, int h) {
  return {.kind = DrawCall::Kind::Oval, .colour = colour, .args = {x, y, w, h}, .bounds = {}};
}

// Only pointers are kept, so the picture must still be alive when the call is replayed.
DrawCall PictureCall(Rgb colour, const Picture& picture, int x, int y) {
  return {.kind = DrawCall::Kind::Picture,
          .colour = colour,
          .args = {x, y, picture.width, picture.height},
          .picture = &picture,
          .pixels = picture.argb.data(),
          .bounds = {}};
}

DrawCall TextCall(Rgb colour, std::string_view text, int x, int y, VisibleGlyphs& glyphs, int& end) {
  const bool rowsShow = y > -kGlyphHeight && y < kScreenHeight;
  DrawCall call{.kind = DrawCall::Kind::Text, .colour = colour, .bounds = {}};
  glyphs.count = 0;
  end = LayOutText(text, x, [&](unsigned char code, int penX) {
    // Glyphs wholly off screen are left out, but the layout still runs to its end because the
    // caller needs the pen position. With x = -20 the pens at -20 and -12 are dropped and the call
    // starts at -4.
    if (!rowsShow || penX <= -kGlyphWidth) return;
    if (glyphs.count == 0) call.args = {penX, y, 0, 0};
    glyphs.codes[glyphs.count++] = static_cast<char>(code);
  });
  call.glyphCount = static_cast<std::uint32_t>(glyphs.count);
  return call;
}

Rect BoundsOf(const DrawCall& call) {
  const auto& [a, b, c, d] = call.args;
  switch (call.kind) {
    case DrawCall::Kind::Rect:
    case DrawCall::Kind::Oval:
      // An empty box (w or h not positive) has no part on screen.
      return ClipToScreen(a, b, c, d);
    case DrawCall::Kind::Line: {
      // A line stays within the box of its two ends.
      const long long left = std::min(a, c);
      const long long top = std::min(b, d);
      // Both ends count, so a line from 10 to 14 is 5 wide. The box is the same without the last
      // pixel: bounds may cover more than is written, but not less.
      return ClipToScreen(left, top, std::max<long long>(a, c) - left + 1, std::max<long long>(b, d) - top + 1);
    }
    case DrawCall::Kind::Picture: {
      // Canvas::DrawPicture draws nothing of a picture whose pixels are short.
      const std::size_t pixels = call.picture->argb.size();
      // The signs are tested first, since a negative side would turn into a huge unsigned number
      // in the product.
      if (c <= 0 || d <= 0 || pixels < static_cast<std::size_t>(c) * static_cast<std::size_t>(d)) return {};
      return ClipToScreen(a, b, c, d);
    }
    case DrawCall::Kind::Text:
      if (call.glyphCount == 0) return {};
      // Bytes without a glyph were dropped and took no room, so the cells lie side by side from
      // the first visible one.
      return ClipToScreen(a, b, static_cast<long long>(kGlyphWidth) * call.glyphCount, kGlyphHeight);
  }
  return {};
}

void FrameRecord::Clear() {
  calls_.clear();
  glyphs_.clear();
}

void FrameRecord::Add(const DrawCall& call, std::string_view glyphs) {
  const Rect bounds = BoundsOf(call);
  if (!Empty(bounds)) Keep(call, bounds, glyphs);
}

// Takes over the first `count` calls of another record, which must hold at least that many. It
// cannot be this record itself, because `call` refers into the storage that Keep would grow. The
// bounds are reused rather than worked out again.
void FrameRecord::AddOpening(const FrameRecord& other, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const DrawCall& call = other.calls_[i];
    Keep(call, call.bounds, other.Glyphs(call));
  }
}

void FrameRecord::Keep(const DrawCall& call, const Rect& bounds, std::string_view glyphs) {
  DrawCall& kept = calls_.emplace_back(call);
  kept.bounds = bounds;
  // An offset into this record's own glyphs_, set anew for each copy; it stays valid when glyphs_
  // grows and moves.
  kept.firstGlyph = static_cast<std::uint32_t>(glyphs_.size());
  glyphs_.insert(glyphs_.end(), glyphs.begin(), glyphs.end());
}

std::string_view FrameRecord::Glyphs(const DrawCall& call) const {
  return {glyphs_.data() + call.firstGlyph, call.glyphCount};
}

bool FrameRecord::Same(std::size_t i, const FrameRecord& other, std::size_t j) const {
  const DrawCall& b = other.calls_[j];
  return Same(i, b, other.Glyphs(b));
}

// Member by member: this runs for every call of an unchanged frame, and
// comparing the arguments as arrays would be a library call each time.
bool FrameRecord::Same(std::size_t i, const DrawCall& b, std::string_view glyphs) const {
  // Pictures are matched by the addresses of the picture and its pixels; the pixel values are not
  // compared.
  const DrawCall& a = calls_[i];
  return a.kind == b.kind && a.lastPixel == b.lastPixel && a.colour == b.colour && a.args[0] == b.args[0] &&
         a.args[1] == b.args[1] && a.args[2] == b.args[2] && a.args[3] == b.args[3] && a.picture == b.picture &&
         a.pixels == b.pixels && a.glyphCount == b.glyphCount && (a.glyphCount == 0 || Glyphs(a) == glyphs);
}

// A kept rectangle, line or oval has no picture and no glyphs.
bool FrameRecord::SameShape(std::size_t i, DrawCall::Kind kind, Rgb colour, int a, int b, int c, int d,
                            bool lastPixel) const {
  const DrawCall& call = calls_[i];
  return call.kind == kind && call.colour == colour && call.args[0] == a && call.args[1] == b &&
         call.args[2] == c && call.args[3] == d && call.lastPixel == lastPixel;
}

// Compares the caller's raw text with the kept visible glyphs, so text with skipped or off-screen
// characters does not match here and takes the longer way through TextCall.
bool FrameRecord::SameText(std::size_t i, Rgb colour, std::string_view text, int x, int y) const {
  const DrawCall& a = calls_[i];
  return a.kind == DrawCall::Kind::Text && a.colour == colour && a.args[0] == x && a.args[1] == y &&
         Glyphs(a) == text;
}

void FrameRecord::Replay(Canvas& canvas) const {
  const Rgb colour = canvas.Color();
  const Rect clip = canvas.Clip();
  for (const DrawCall& call : calls_) {
    // Kept calls have non-empty bounds, as Overlaps requires. The rest run in their recorded
    // order, so later calls still cover earlier ones inside the clip.
    if (!Overlaps(call.bounds, clip)) continue;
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
  canvas.SetColor(colour.r, colour.g, colour.b);
}

// Skips the equal calls at both ends and adds the bounds of what differs between them. If A B
// becomes A X B, the opening run is 1 and the closing run 1, so only X is damaged.
void FindDamage(const FrameRecord& before, const FrameRecord& after, Damage& damage) {
  damage.Clear();
  const std::size_t n = before.Size();
  const std::size_t m = after.Size();
  std::size_t opening = 0;
  while (opening < n && opening < m && before.Same(opening, after, opening)) ++opening;
  std::size_t closing = 0;
  // Limiting the run to what the opening left keeps a call from being counted in both.
  while (closing < n - opening && closing < m - opening && before.Same(n - 1 - closing, after, m - 1 - closing)) {
    ++closing;
  }
  // Between the equal runs, runs of the same length are paired call for call:
  // any pairing that keeps the calls' order is as exact.
  const bool paired = n == m;
  for (std::size_t i = opening; i < n - closing; ++i) {
    // The old call's place counts as well as the new one's, since whatever it painted there has to
    // be wiped.
    if (!paired || !before.Same(i, after, i)) damage.Add(before.Call(i).bounds);
  }
  for (std::size_t j = opening; j < m - closing; ++j) {
    if (!paired || !before.Same(j, after, j)) damage.Add(after.Call(j).bounds);
  }
  damage.Settle();
}

void FrameRecorder::SetRecording(bool on) {
  // Calls still waiting in the list would be lost once recording is off, so they are painted
  // first.
  if (!on) DrawPending();
  on_ = on;
  // Forgetting both makes the next EndFrame report the whole screen.
  shownKnown_ = false;
  screenCurrent_ = false;
}

void FrameRecorder::ShowingBlank() {
  // Cls clears only inside the clip, so the clip is opened first. A black canvas then agrees with
  // the empty shown_, and the next recorded frame can be compared against it.
  canvas_.SetClip(kWholeScreen);
  canvas_.Cls();
  shown_.Clear();
  current_.Clear();
  frame_ = Frame::Straight;
  touched_ = false;
  shownKnown_ = true;
  screenCurrent_ = true;
}

void FrameRecorder::Cls() {
  if (!on_) {
    canvas_.Cls();
    return;
  }
  // Clearing wipes whatever was drawn before it, so the calls collected so far can be dropped
  // unpainted.
  current_.Clear();
  // Repeating relies on the canvas still holding the shown frame; once it was drawn on or handed
  // out, the calls are kept from the start.
  frame_ = shownKnown_ && !touched_ ? Frame::Repeating : Frame::Kept;
  repeated_ = 0;
}

bool FrameRecorder::RecordNext() {
  if (frame_ == Frame::Straight) {
    touched_ = true;
    return false;
  }
  // A full list is painted at once, and this call and those after it go straight on top, in the
  // same order.
  if (CallsSoFar() < FrameRecord::kMaxCalls) return true;
  DrawPending();
  return false;
}

template <typename Same>
bool FrameRecorder::RepeatsShown(Same&& same) {
  // The size test must precede `same`, which reads the shown call at that index.
  if (frame_ != Frame::Repeating || repeated_ >= shown_.Size() || !same(repeated_)) return false;
  ++repeated_;
  return true;
}

bool FrameRecorder::RepeatsShape(DrawCall::Kind kind, int a, int b, int c, int d, bool lastPixel) {
  return RepeatsShown(
      [&](std::size_t i) { return shown_.SameShape(i, kind, canvas_.Color(), a, b, c, d, lastPixel); });
}

void FrameRecorder::Record(const DrawCall& call, std::string_view glyphs) {
  if (!RepeatsShown([&](std::size_t i) { return shown_.Same(i, call, glyphs); })) RecordNew(call, glyphs);
}

// A call that repeats a kept one writes the same pixels, so only a call that
// differs is asked whether it writes any; one that writes none leaves the
// repetition going.
void FrameRecorder::RecordNew(const DrawCall& call, std::string_view glyphs) {
  if (frame_ == Frame::Repeating) {
    if (Empty(BoundsOf(call))) return;
    StopRepeating();
  }
  current_.Add(call, glyphs);
}

void FrameRecorder::StopRepeating() {
  if (frame_ != Frame::Repeating) return;
  // The matched calls were only counted, so they are copied now. If 30 calls matched and the next
  // differs, those 30 go in first and the new one follows them.
  current_.AddOpening(shown_, repeated_);
  frame_ = Frame::Kept;
}

void FrameRecorder::DrawRect(int x, int y, int w, int h) {
  if (RecordNext()) {
    if (!RepeatsShape(DrawCall::Kind::Rect, x, y, w, h)) RecordNew(RectCall(canvas_.Color(), x, y, w, h));
  } else {
    canvas_.DrawRect(x, y, w, h);
  }
}

void FrameRecorder::DrawLine(int x1, int y1, int x2, int y2, bool lastPixel) {
  if (RecordNext()) {
    if (!RepeatsShape(DrawCall::Kind::Line, x1, y1, x2, y2, lastPixel)) {
      RecordNew(LineCall(canvas_.Color(), x1, y1, x2, y2, lastPixel));
    }
  } else {
    canvas_.DrawLine(x1, y1, x2, y2, lastPixel);
  }
}

void FrameRecorder::DrawOval(int x, int y, int w, int h) {
  if (RecordNext()) {
    if (!RepeatsShape(DrawCall::Kind::Oval, x, y, w, h)) RecordNew(OvalCall(canvas_.Color(), x, y, w, h));
  } else {
    canvas_.DrawOval(x, y, w, h);
  }
}

void FrameRecorder::DrawPicture(const Picture& picture, int x, int y) {
  if (RecordNext()) {
    Record(PictureCall(canvas_.Color(), picture, x, y));
  } else {
    canvas_.DrawPicture(picture, x, y);
  }
}

int FrameRecorder::DrawText(std::string_view text, int x, int y) {
  if (!RecordNext()) return canvas_.DrawText(text, x, y);
  // Every byte a glyph that shows, each 8 pixels on: the pen ends past them all.
  if (RepeatsShown([&](std::size_t i) { return shown_.SameText(i, canvas_.Color(), text, x, y); })) {
    // For example, a matching "Hi" at x = 100 returns 116.
    return x + kGlyphWidth * static_cast<int>(text.size());
  }
  VisibleGlyphs glyphs;
  int end = 0;
  const DrawCall call = TextCall(canvas_.Color(), text, x, y, glyphs, end);
  Record(call, glyphs.View());
  return end;
}

void FrameRecorder::DrawPending() {
  if (frame_ == Frame::Straight) return;
  // Must come before the replay: while repeating, current_ does not yet hold the matched calls.
  StopRepeating();
  canvas_.SetClip(kWholeScreen);
  canvas_.Cls();
  current_.Replay(canvas_);
  current_.Clear();
  frame_ = Frame::Straight;
  // The canvas no longer shows the last frame, so this one cannot be compared with it and ends as
  // a whole-screen change.
  touched_ = true;
}

Canvas& FrameRecorder::HandOut() {
  DrawPending();
  // The caller may draw through the reference unseen, so the frame counts as touched even when
  // nothing was pending.
  touched_ = true;
  return canvas_;
}

void FrameRecorder::Redraw(const Damage& damage) {
  for (const Rect& r : damage.Rects()) {
    // The clip confines both the clearing and the replay to this rectangle. All calls are
    // replayed, not just the changed ones, because unchanged calls may lie under or over the
    // change.
    canvas_.SetClip(r);
    canvas_.Cls();
    current_.Replay(canvas_);
  }
  canvas_.SetClip(kWholeScreen);
}

std::span<const Rect> FrameRecorder::EndFrame() {
  damage_.Clear();
  if (frame_ == Frame::Straight) {
    EndStraightFrame();
  } else {
    EndRecordedFrame();
  }
  // The next frame stays straight until its own Cls. The returned span looks into damage_, which
  // the next EndFrame overwrites.
  frame_ = Frame::Straight;
  touched_ = false;
  screenCurrent_ = true;
  return damage_.Rects();
}

bool FrameRecorder::FollowsShown() const { return shownKnown_ && screenCurrent_ && !touched_; }

void FrameRecorder::EndRecordedFrame() {
  const bool follows = FollowsShown();
  // A frame that repeated the shown one to its end is on the canvas already.
  const bool repeatedWholly = frame_ == Frame::Repeating && repeated_ == shown_.Size();
  // In the case skipped here damage_ stays empty and shown_ remains the record of the canvas. A
  // frame that stopped short of shown_'s end is not skipped: the missing calls must be erased.
  if (!(follows && repeatedWholly)) {
    StopRepeating();
    if (follows) {
      FindDamage(shown_, current_, damage_);
    } else {
      damage_.MakeWhole();
    }
    Redraw(damage_);
    // The swap comes after the redraw, which replays current_; the old list is then cleared below.
    std::swap(shown_, current_);
    shownKnown_ = true;
  }
  current_.Clear();
}

void FrameRecorder::EndStraightFrame() {
  if (touched_ || !on_) {
    // Drawn on straight, handed out, or not recorded at all: whatever the
    // canvas now holds is new.
    damage_.MakeWhole();
    // No list describes these pixels, so the next recorded frame cannot repeat or be compared and
    // is redrawn whole.
    shownKnown_ = false;
  } else if (!screenCurrent_) {
    // Nothing drawn since the frame before, but the screen has lost it.
    damage_.MakeWhole();
  }
}

}  // namespace tug
