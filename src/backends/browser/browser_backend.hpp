#pragma once
// The program in a web page: the page's <canvas> shows the frames, its input
// events feed the input state and its animation frames pace the presents.
//
// The page's side is a handful of functions written in JavaScript
// (browser_backend.js, linked into the WebAssembly build); two of them wait,
// and the build suspends the program's stack while they do (Asyncify), so the
// program's loops stay as they are and the browser runs in the meantime:
//  - every present waits for an animation frame, at most 60 a second whatever
//    the screen's refresh rate;
//  - a run of input queries that finds nothing new (the program waiting for a
//    button's release) waits for the page's next input event, or for a
//    release that the input rules hold back;
//  - long work on the program's thread (decoding the pictures) lets the
//    browser run between its slices (Backend::LetSystemRun);
//  - at rest (see Backend::Rest) it waits for the page's next input event
//    with no animation frame asked for, and counts the frames that passed
//    meanwhile from the page's clock, 60 a second.
// Only the changed rectangles of a frame are put to the page's canvas.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "backend.hpp"
#include "frame_pacer.hpp"
#include "rest_watch.hpp"

// What the page provides (browser_backend.js).
extern "C" {
// Tells the page the numbers of the event kinds it queues (PageEventKind) and
// of the keys it passes on (kKeyEnter, kKeyEscape), so that the two sides
// cannot differ; called before the display opens.
void tug_page_name_events(int pointer, int buttonDown, int buttonUp, int keyDown, int keyUp, int focus, int enter,
                          int escape);
// Finds the page's canvas and clears it to black; 0 when there is none.
int tug_page_open();
// Puts `count` rectangles (x, y, w, h each, clipped to the canvas) of `rgba`, a
// whole 1024 x 768 RGBA picture, to the canvas: a frame, none when it shows
// nothing new.
void tug_page_put(const std::uint8_t* rgba, const int* rects, int count);
// Waits for the page's next animation frame; returns its time in milliseconds.
double tug_page_next_frame();
// Moves up to `capacity` queued input events into `events`, kPageEventInts
// numbers each; returns how many were moved.
int tug_page_take_events(int* events, int capacity);
// Waits until the page has queued an input event (at once if one is queued),
// or at most `timeoutMs` milliseconds when that is not negative.
void tug_page_wait_event(double timeoutMs);
// The page's clock (performance.now()), in milliseconds.
double tug_page_now();
// Waits until the page has queued an input event (at once if one is queued),
// with no animation frame asked for meanwhile: the program rests.
void tug_page_rest();
// Tells the page that the program rested through `count` frames, presented
// as the same as the last.
void tug_page_rested(double count);
// Waits until the browser has run its other tasks queued by now (input,
// layout, painting): the program's long work lets the page run.
void tug_page_let_run();
}

namespace tug {

// An input event as the page queues it. Positions are canvas pixels, already
// mapped from the page's coordinates and clamped to the canvas.
enum class PageEventKind : int {
  Pointer = 1,     // a: x, b: y
  ButtonDown = 2,  // a: x, b: y, c: button (1 left, 2 right, 3 middle)
  ButtonUp = 3,    // a: x, b: y, c: button
  KeyDown = 4,     // a: key code (13 Enter, 27 Escape), b: 1 when a repeat
  KeyUp = 5,       // a: key code
  Focus = 6,       // the page lost or regained the input focus
};
inline constexpr int kPageEventInts = 4;
struct PageEvent {
  int kind = 0;
  int a = 0, b = 0, c = 0;
};

// Applies one page event to the input state; unknown kinds are ignored. True
// when it can change what the program reads (pointer motion alone cannot).
bool TakePageEvent(const PageEvent& event, InputState& input);

// The page's clock, milliseconds of performance.now(), read onto the frame
// clock. The page's animation frames show a new frame when they fall on the
// pacer's grid (FramePacer::Due), 60 a second whatever rate they come at.
Clock::time_point PageTime(double ms);

// Copies `rect` of the canvas, clipped to it, into `rgba` (1024 x 768 RGBA,
// opaque) at the same place; returns the clipped rectangle (empty when it
// misses the canvas).
Rect CopyToRgba(const Canvas& canvas, const Rect& rect, std::span<std::uint8_t> rgba);

class BrowserBackend final : public Backend {
 public:
  BrowserBackend();

  bool Open(InputState& input) override;
  void Present(const Canvas& canvas, std::span<const Rect> changed) override;
  void PumpEvents(InputState& input) override;
  std::int64_t Rest(InputState& input) override;
  void LetSystemRun() override;

 private:
  // Takes in every queued event.
  TakenIn TakeQueuedEvents(InputState& input);
  // Waits for the page's next input event, or until the answer to a query
  // changes through a held-back release.
  void WaitForInput(const InputState& input);

  std::unique_ptr<std::uint8_t[]> rgba_;
  std::vector<int> rects_;
  static constexpr int kEventsPerTake = 64;
  std::array<int, kEventsPerTake * kPageEventInts> events_{};
  FramePacer pacer_;
  RestWatch rest_;
};

}  // namespace tug
