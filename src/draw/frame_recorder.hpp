#pragma once
// Frames kept as lists of drawing calls, so that a frame that shows nothing
// new costs a comparison and nothing else.
//
// From a Cls on, a FrameRecorder keeps each drawing call of the frame with
// everything that decides its pixels: the arguments, the drawing colour in
// effect, the picture's identity (its address, pixels and size: pictures do
// not change while they are drawn) and, for text, only the glyphs that can
// reach the screen and where they go. When the frame ends its calls are
// compared with those of the frame shown before; the rectangles of the calls
// that differ, old and new, are the damage, and only they are drawn again: the
// whole new frame replayed with the canvas clipped to each rectangle.
//
// A frame that goes on as the shown one went is compared call by call as it is
// drawn and not kept: a frame that repeats the shown one wholly, as an idle
// screen does sixty times a second, costs one pass over the shown calls. Its
// calls are kept from the first one that differs, the shown ones before it
// copied.
//
// Why that is exact: no drawing call reads the screen (nothing is blended), so
// a pixel's value is written by the last call that covers it, or is black. A
// pixel outside every differing call is covered, in both frames, by the same
// calls in the same order, and keeps its value.
//
// A picture drawn while recording must live until the frame ends, the next
// Cls or the canvas is handed out (HandOut).
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "canvas.hpp"
#include "damage.hpp"

namespace tug {

struct Picture;

// One drawing call with what decides its pixels.
struct DrawCall {
  enum class Kind : std::uint8_t { Rect, Line, Oval, Picture, Text };
  Kind kind = Kind::Rect;
  bool lastPixel = false;
  Rgb colour;
  // A box's x, y, w, h; a line's x1, y1, x2, y2; a picture's x, y, width,
  // height; text's first visible glyph x, y.
  std::array<int, 4> args{};
  const Picture* picture = nullptr;
  const std::uint32_t* pixels = nullptr;
  // Text: the visible glyph codes, a slice of the record's glyph store.
  std::uint32_t firstGlyph = 0;
  std::uint32_t glyphCount = 0;
  // Once kept: the on-screen box that holds every pixel the call writes;
  // never empty.
  Rect bounds;
};

// At most this many glyphs of a text can reach the screen: one more than fit
// across it, the first one partly off its left edge.
inline constexpr std::size_t kMaxVisibleGlyphs = kScreenWidth / kGlyphWidth + 1;

// The glyph codes of a text that can reach the screen, in order.
struct VisibleGlyphs {
  std::array<char, kMaxVisibleGlyphs> codes;
  std::size_t count = 0;
  std::string_view View() const { return {codes.data(), count}; }
};

// The calls as they are recorded. Text also gives its visible glyphs and
// returns where the next character would go, as Canvas::DrawText does.
DrawCall RectCall(Rgb colour, int x, int y, int w, int h);
DrawCall LineCall(Rgb colour, int x1, int y1, int x2, int y2, bool lastPixel);
DrawCall OvalCall(Rgb colour, int x, int y, int w, int h);
DrawCall PictureCall(Rgb colour, const Picture& picture, int x, int y);
DrawCall TextCall(Rgb colour, std::string_view text, int x, int y, VisibleGlyphs& glyphs, int& end);

// The on-screen box that holds every pixel `call` writes; empty when it
// writes none. A picture's must be alive.
Rect BoundsOf(const DrawCall& call);

// The calls of one frame from its Cls, in order. Calls that write no pixel
// are left out.
class FrameRecord {
 public:
  // A frame of this many calls is drawn straight instead; nothing that the
  // program draws comes near it.
  static constexpr std::size_t kMaxCalls = 1 << 14;

  void Clear();
  std::size_t Size() const { return calls_.size(); }
  const DrawCall& Call(std::size_t i) const { return calls_[i]; }

  // Keeps `call` (a text with its glyphs) unless it writes no pixel.
  void Add(const DrawCall& call, std::string_view glyphs = {});
  // Keeps the first `count` calls of `other` after those kept.
  void AddOpening(const FrameRecord& other, std::size_t count);

  // Draws every call on the canvas, within its clip, each in its colour; the
  // canvas's drawing colour is left as it was.
  void Replay(Canvas& canvas) const;
  // Whether call i of this record draws what call j of `other` draws.
  bool Same(std::size_t i, const FrameRecord& other, std::size_t j) const;
  // Whether call i draws what `call` (a text with `glyphs`) draws.
  bool Same(std::size_t i, const DrawCall& call, std::string_view glyphs) const;
  // Whether call i is a rectangle, line or oval of `kind` drawn with these
  // arguments in `colour`.
  bool SameShape(std::size_t i, DrawCall::Kind kind, Rgb colour, int a, int b, int c, int d, bool lastPixel) const;
  // Whether call i is a text in `colour` whose glyphs are `text` byte for
  // byte, the first at x, y: then laying `text` out from x, y keeps every
  // byte, and it draws what call i draws.
  bool SameText(std::size_t i, Rgb colour, std::string_view text, int x, int y) const;

 private:
  // Appends `call` with its box and glyphs, which go into the glyph store.
  void Keep(const DrawCall& call, const Rect& bounds, std::string_view glyphs);
  std::string_view Glyphs(const DrawCall& call) const;

  std::vector<DrawCall> calls_;
  std::vector<char> glyphs_;
};

// The damage between two frames: the boxes of the calls that differ once the
// longest equal opening and closing runs of calls are set aside.
void FindDamage(const FrameRecord& before, const FrameRecord& after, Damage& damage);

// Stands between the drawing calls and the canvas. While recording is on,
// a frame begun by Cls is recorded and drawn when it ends; anything drawn
// outside such a frame goes straight to the canvas and makes the frame count
// as wholly changed. While off, every call draws at once, as on a bare canvas.
class FrameRecorder {
 public:
  explicit FrameRecorder(Canvas& canvas) : canvas_(canvas) {}

  // Turning recording off first draws what is pending. Either way the next
  // frame is drawn and counted whole.
  void SetRecording(bool on);
  // The screen no longer shows the last frame (a new display): the next
  // frame is counted whole.
  void ForgetShown() { screenCurrent_ = false; }
  // The screen shows a black frame (a new display, opened black): the
  // canvas is cleared to match, and the next frame is drawn and counted only
  // where it differs from black, as it would be after a frame of Cls alone.
  void ShowingBlank();

  void Cls();
  void SetColor(int r, int g, int b) { canvas_.SetColor(r, g, b); }
  void DrawRect(int x, int y, int w, int h);
  void DrawLine(int x1, int y1, int x2, int y2, bool lastPixel);
  void DrawOval(int x, int y, int w, int h);
  void DrawPicture(const Picture& picture, int x, int y);
  int DrawText(std::string_view text, int x, int y);

  // Ends the frame: brings the canvas up to it and returns the rectangles
  // that differ from the frame ended before (empty when none does), valid
  // until the next call.
  std::span<const Rect> EndFrame();
  // Draws what is pending and hands the canvas out: what is done to it is
  // not known, so the frame counts as wholly changed.
  Canvas& HandOut();

 private:
  // Whether the next drawing call is to be recorded; false once the record
  // is full, whose frame then goes on straight.
  bool RecordNext();
  // Compares `call` with the shown frame's while the frame repeats it, and
  // keeps it once the frame has gone its own way.
  void Record(const DrawCall& call, std::string_view glyphs = {});
  // While the frame repeats the shown one: whether `same(i)` holds for the
  // shown frame's next call i, which then counts as repeated.
  template <typename Same>
  bool RepeatsShown(Same&& same);
  // The short way for a rectangle, line or oval, without making a call.
  bool RepeatsShape(DrawCall::Kind kind, int a, int b, int c, int d, bool lastPixel = false);
  // Keeps `call` (a text with `glyphs`), found not to repeat the shown
  // frame's next call; one that writes no pixel leaves the repetition going.
  void RecordNew(const DrawCall& call, std::string_view glyphs = {});
  // Keeps the calls that repeated the shown frame's, and every call from now on.
  void StopRepeating();
  std::size_t CallsSoFar() const { return frame_ == Frame::Repeating ? repeated_ : current_.Size(); }
  void DrawPending();
  void Redraw(const Damage& damage);
  // The steps of EndFrame, for a frame drawn straight and a recorded one.
  void EndStraightFrame();
  void EndRecordedFrame();
  // Whether the frame under way can be compared with the shown one: the
  // canvas holds that frame, the screen shows it, and nothing was drawn
  // around the record.
  bool FollowsShown() const;

  Canvas& canvas_;
  FrameRecord current_;
  FrameRecord shown_;
  Damage damage_;
  bool on_ = false;
  // The frame under way: drawn straight on the canvas (no Cls since recording
  // went on, or its record was full); recorded, and so far drawing what the
  // first `repeated_` calls of shown_ draw, with none of its calls kept yet;
  // or recorded, its calls kept in current_.
  enum class Frame : std::uint8_t { Straight, Repeating, Kept };
  Frame frame_ = Frame::Straight;
  std::size_t repeated_ = 0;
  // The canvas was drawn on straight, or handed out, in the frame under way.
  bool touched_ = false;
  // The canvas holds exactly shown_'s frame.
  bool shownKnown_ = false;
  // The screen shows the canvas as the last frame left it.
  bool screenCurrent_ = false;
};

}  // namespace tug
