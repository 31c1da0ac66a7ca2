#pragma once
// The one seam between the program and the outside world: a real screen
// (SDL2 on a desktop, the page's canvas in a browser) or a virtual one for
// tests and replays.
#include <cstdint>
#include <span>

#include "canvas.hpp"
#include "input.hpp"

namespace tug {

// Where every backend puts the pointer when its display opens.
inline constexpr int kScreenCentreX = kScreenWidth / 2;
inline constexpr int kScreenCentreY = kScreenHeight / 2;

// The input state as every backend leaves it once its display is open (and
// the events from before have been dropped): all keys and buttons up, the
// pointer at the screen's centre, and the hold period on the backend's clock.
inline void StartInput(InputState& input, InputTime holdPeriod) {
  input.ClearKeysAndButtons();
  input.PointerMoved(kScreenCentreX, kScreenCentreY);
  input.SetHoldPeriod(holdPeriod);
}

class Backend {
 public:
  virtual ~Backend() = default;
  // Opens the 1024 x 768 display, clears it to black and presents it, moves the
  // pointer to (512, 384) and clears all key and button state. False when no
  // display can be had.
  virtual bool Open(InputState& input) = 0;
  // Shows the canvas at the next vertical blank (or paced to 60 per second).
  // `changed` covers every pixel that differs from the frame presented before
  // (it may cover more); empty when the frame shows nothing new.
  virtual void Present(const Canvas& canvas, std::span<const Rect> changed) = 0;
  // Presents the canvas with all of it counted as changed.
  void PresentWhole(const Canvas& canvas) { Present(canvas, std::span<const Rect>(&kWholeScreen, 1)); }
  // Called at each Flip before the frame is drawn. A backend whose screen
  // keeps its pixels in the canvas's layout may move the canvas into that
  // memory (Canvas::MoveTo), so that frames are drawn where they are shown;
  // it then moves the canvas out again before that memory goes.
  virtual void PlaceCanvas(Canvas&) {}
  // Takes in every pending input event.
  virtual void PumpEvents(InputState& input) = 0;
  // Called right after a Present, with no mouse button held. When that frame
  // showed nothing new and took in no input but pointer motion, every frame
  // after it would be the same until input comes; then sleeps until input
  // that can change what the program reads or shows (a button, a key, the
  // focus, a close request), taking in what comes meanwhile, and returns how
  // many frame periods passed since that present: frames that stand as
  // presented, each the same as the last. Returns 0 at once otherwise.
  virtual std::int64_t Rest(InputState&) { return 0; }
  // Lets the system run for a moment, where the program shares its thread
  // with it (the browser's page); work on the program's thread calls it
  // between slices. No input is taken in.
  virtual void LetSystemRun() {}
};

}  // namespace tug
