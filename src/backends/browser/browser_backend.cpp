/*
 * Runs the program's screen, input and timing on a web page through the tug_page_ functions.
 * Changed canvas rectangles are converted into one RGBA buffer and put to the page, and each
 * present then waits for an animation frame that the pacer accepts. Queued page events are applied
 * to the input state in batches, after a query that gives it the current time. Events and presents
 * also feed the rest watch, which decides when a query may wait and when the program may rest.
 * Open comes first, since it names the event kinds to the page and resets the pacer and the rest
 * watch.
 */
#include "browser_backend.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "screen_backend.hpp"

namespace tug {
namespace {

constexpr std::size_t kRgbaBytes = std::size_t{4} * kScreenWidth * kScreenHeight;
constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;

// The input rules' clock: microseconds of the page's clock.
constexpr InputTime kHoldPeriodUs = HoldPeriodOn(1'000'000);
constexpr double kUsPerMs = 1000.0;

InputTime PageClock() { return static_cast<InputTime>(tug_page_now() * kUsPerMs); }

// A canvas pixel 0x00RRGGBB as the bytes R, G, B, 255 read as one
// little-endian word (WebAssembly is little-endian).
constexpr std::uint32_t RgbaWord(std::uint32_t pixel) {
  // 0x00112233 becomes 0xFF332211, stored as the bytes 11 22 33 FF.
  return kOpaqueBlack | (pixel & 0x0000FF00u) | ((pixel >> 16) & 0xFFu) | ((pixel & 0xFFu) << 16);
}

}  // namespace

// Button events move the pointer first, so that the press or release lands at the event's own
// position.
bool TakePageEvent(const PageEvent& event, InputState& input) {
  switch (static_cast<PageEventKind>(event.kind)) {
    case PageEventKind::Pointer:
      input.PointerMoved(event.a, event.b);
      return false;
    case PageEventKind::ButtonDown:
      input.PointerMoved(event.a, event.b);
      input.ButtonDown(event.c);
      return true;
    case PageEventKind::ButtonUp:
      input.PointerMoved(event.a, event.b);
      input.ButtonUp(event.c);
      return true;
    case PageEventKind::KeyDown:
      input.KeyDown(event.a, event.b != 0);
      return true;
    case PageEventKind::KeyUp:
      input.KeyUp(event.a);
      return true;
    case PageEventKind::Focus:
      // A key or button released while the page lacks focus may never be reported, so whatever is
      // held is dropped on either change.
      input.ClearKeysAndButtons();
      return true;
  }
  return false;
}

Clock::time_point PageTime(double ms) {
  return Clock::time_point(std::chrono::round<Clock::duration>(std::chrono::duration<double, std::milli>(ms)));
}

Rect CopyToRgba(const Canvas& canvas, const Rect& rect, std::span<std::uint8_t> rgba) {
  const Rect clipped = ClipToScreen(rect);
  if (clipped.w == 0 || rgba.size() < kRgbaBytes) return {};
  for (int y = clipped.y; y < clipped.y + clipped.h; ++y) {
    // One pixel index serves both pictures: x 10, y 2 is 2 x 1024 + 10 = 2058, hence byte 8232 of
    // rgba.
    const std::size_t start = static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(clipped.x);
    const std::uint32_t* in = canvas.Data() + start;
    std::uint8_t* out = rgba.data() + 4 * start;
    for (int x = 0; x < clipped.w; ++x) {
      const std::uint32_t word = RgbaWord(in[x]);
      std::memcpy(out + 4 * x, &word, sizeof word);
    }
  }
  return clipped;
}

// rgba_ is left unwritten: it is put only where a frame has just been copied
// into it, and memory untouched costs nothing until a frame reaches it (the
// first frame, the title, reaches only its lines of text).
BrowserBackend::BrowserBackend() : rgba_(new std::uint8_t[kRgbaBytes]) {}

bool BrowserBackend::Open(InputState& input) {
  tug_page_name_events(static_cast<int>(PageEventKind::Pointer), static_cast<int>(PageEventKind::ButtonDown),
                       static_cast<int>(PageEventKind::ButtonUp), static_cast<int>(PageEventKind::KeyDown),
                       static_cast<int>(PageEventKind::KeyUp), static_cast<int>(PageEventKind::Focus), kKeyEnter,
                       kKeyEscape);
  // Clears the page's canvas to black: rgba_ itself stays unwritten.
  if (tug_page_open() == 0) return false;
  // Events from before the display opened do not count.
  while (tug_page_take_events(events_.data(), kEventsPerTake) > 0) {
  }
  StartInput(input, kHoldPeriodUs);
  pacer_ = FramePacer{};
  rest_ = RestWatch{};
  return true;
}

void BrowserBackend::Present(const Canvas& canvas, std::span<const Rect> changed) {
  rects_.clear();
  for (const Rect& rect : changed) {
    const Rect put = CopyToRgba(canvas, rect, std::span<std::uint8_t>(rgba_.get(), kRgbaBytes));
    if (put.w > 0) rects_.insert(rects_.end(), {put.x, put.y, put.w, put.h});
  }
  tug_page_put(rgba_.get(), rects_.data(), static_cast<int>(rects_.size() / 4));
  // Animation frames that come too early are waited out: at 120 Hz about every second one passes.
  while (!pacer_.Due(PageTime(tug_page_next_frame()))) {
  }
  rest_.Presented(!rects_.empty());
}

std::int64_t BrowserBackend::Rest(InputState& input) {
  if (!rest_.MayRest()) return 0;
  // Pointer motion ends a wait but not the rest; only an event that can change what the program
  // reads does.
  for (bool woken = false; !woken;) {
    tug_page_rest();
    input.QueryAt(PageClock());
    woken = TakeQueuedEvents(input).input;
  }
  rest_.Rested();
  const std::int64_t rested = pacer_.PassFramesUntil(PageTime(tug_page_now()));
  tug_page_rested(static_cast<double>(rested));
  return rested;
}

void BrowserBackend::LetSystemRun() { tug_page_let_run(); }

// Returns at once if anything was queued or the rest watch wants no wait. After a wait the clock
// is queried again, since time has passed and a held-back release may now be due.
void BrowserBackend::PumpEvents(InputState& input) {
  input.QueryAt(PageClock());
  const TakenIn taken = TakeQueuedEvents(input);
  rest_.Took(taken);
  if (taken.any || !rest_.QuietQueryWaits()) return;
  WaitForInput(input);
  rest_.Woke();
  input.QueryAt(PageClock());
  rest_.Took(TakeQueuedEvents(input));
}

void BrowserBackend::WaitForInput(const InputState& input) {
  constexpr double kNoBound = -1;
  const auto release = input.NextRelease();
  // Rounded up, so that the query after the wait finds the release due.
  const double timeoutMs =
      release ? std::ceil(static_cast<double>(std::max<InputTime>(*release - PageClock(), 0)) / kUsPerMs) : kNoBound;
  // A release due in 1500 us gives 2 ms, an overdue one 0, and none at all -1, which sets no
  // limit.
  tug_page_wait_event(timeoutMs);
}

TakenIn BrowserBackend::TakeQueuedEvents(InputState& input) {
  TakenIn result;
  for (;;) {
    const int taken = std::clamp(tug_page_take_events(events_.data(), kEventsPerTake), 0, kEventsPerTake);
    for (int i = 0; i < taken; ++i) {
      const int* e = events_.data() + static_cast<std::ptrdiff_t>(i) * kPageEventInts;
      // The call stands left of the ||, because the short circuit would otherwise skip events
      // after the first that counts.
      result.input = TakePageEvent(PageEvent{e[0], e[1], e[2], e[3]}, input) || result.input;
    }
    result.any = result.any || taken > 0;
    // A full batch of 64 may have left more behind, so another is taken; a shorter one ends the
    // loop.
    if (taken < kEventsPerTake) return result;
  }
}

Backend& ScreenBackend() {
  static BrowserBackend screen;
  return screen;
}

}  // namespace tug
