#pragma once
// The free functions the program calls. They draw on the one canvas and read
// the one input state, forwarding to the active backend.
#include <cstdint>
#include <string_view>

#include "backend.hpp"
#include "canvas.hpp"
#include "input.hpp"
#include "picture.hpp"

namespace tug {

// Makes `backend` the active one (not owned); nullptr means none. The next
// frame presented on it is counted as wholly changed.
void UseBackend(Backend* backend);
// While a backend is active, each frame from its Cls is recorded and drawn at
// Flip, only where it differs from the frame before (on by default; off,
// frames are drawn as they are made and presented whole). A picture drawn in
// a frame must then live until the frame's Flip, the next Cls or a call of
// TheCanvas().
void SetDamageTracking(bool on);
// On by default: after a frame that showed nothing new, the program may rest
// until input comes (RestUntilInput). Off, every frame is made; the tests
// use it to check that both ways give the same runs.
void SetResting(bool on);
// The canvas with everything drawn so far on it. What is done to it through
// this reference is not tracked, so the frame under way is presented whole.
Canvas& TheCanvas();
InputState& TheInput();

// Opens the display through the active backend; false when none can be had.
// The first frame presented after it is counted as wholly changed.
bool OpenDisplay();

void Cls();
void Flip();
void SetColor(int r, int g, int b);
void DrawRect(int x, int y, int w, int h);
void DrawLine(int x1, int y1, int x2, int y2, bool lastPixel);
void DrawOval(int x, int y, int w, int h);
// A missing picture draws nothing.
void DrawPicture(const Picture* picture, int x, int y);
// Returns where the next character would go (see Canvas::DrawText).
int DrawText(std::string_view text, int x, int y);

// Right after a Flip: when that frame showed nothing new, took in no input and
// no mouse button is held, every later frame would show the same until input
// comes. Sleeps until then and returns how many frame periods passed: frames
// that stand as presented, each the same as the last. 0 otherwise.
// Before anything else it does the work set aside that waits for the program
// (work_aside.hpp): a frame has been shown by then.
std::int64_t RestUntilInput();

// Each query first takes in the pending input events.
int MouseX();
int MouseY();
bool MouseDown(int button);
int KeyHit(int key);
void FlushMouse();

inline constexpr int kLeftButton = 1;
inline constexpr int kRightButton = 2;

// A rectangle of the screen that a click acts on, by its bounds, and whether
// those are the first pixels outside it (strict) or its own edge pixels
// (inclusive).
enum class Bounds { Strict, Inclusive };
struct HitBox {
  int left, right, top, bottom;
  Bounds bounds;
};

// The pixels a click on a box acts on, by their first and last column and row.
struct HitPixels {
  int left, right, top, bottom;
};
constexpr HitPixels PixelsOf(const HitBox& box) {
  const int inset = box.bounds == Bounds::Strict ? 1 : 0;
  return {box.left + inset, box.right - inset, box.top + inset, box.bottom - inset};
}

// Whether the left button is held with the pointer within `box`; if so, waits
// for the button's release before returning true, so that a click acts once,
// wherever the pointer is by then. The queries are MouseDown, MouseX twice and
// MouseY twice, each made only when the tests before it passed and each
// reading the position anew.
bool HitAndRelease(const HitBox& box);

}  // namespace tug
