#include "sdl_event_intake.hpp"

#include <SDL.h>

#include <algorithm>

#include "viewport.hpp"

namespace tug {
namespace {

// The longest a loop waiting for input (RestWatch::QuietQueryWaits) sleeps
// for an event at a time.
constexpr int kLongestSleepMs = 100;
// The longest an event waits on the window system's connection for the next
// read: frames are 16.7 ms apart, so this is one read per frame.
constexpr auto kReadInterval = std::chrono::milliseconds(1);
// SDL holds some changes back for a moment after the event that brought them
// (a focus change, 200 ms) and makes them when it next takes in events, after
// the events read by then. So a frame may leave SDL's taking in out only once
// its connection has been quiet this long; and SDL still takes in events at
// least this often, for its own timed work: it keeps the screensaver off
// every 30 s, which an X server's default of 10 minutes before blanking
// leaves far from late.
constexpr auto kSettleTime = std::chrono::milliseconds(500);
constexpr auto kQuietPumpInterval = std::chrono::seconds(10);
constexpr int kQuietPumpIntervalMs = std::chrono::milliseconds(kQuietPumpInterval).count();

// How long a loop waiting for input may sleep at `now`: until a held-back
// release is due at the latest, in whole milliseconds rounded up.
int SleepMs(std::optional<InputTime> release, Clock::time_point now) {
  if (!release) return kLongestSleepMs;
  const InputTime left = *release - InputClock(now);
  constexpr InputTime kNsPerMs = 1'000'000;
  return static_cast<int>(std::clamp<InputTime>((left + kNsPerMs - 1) / kNsPerMs, 0, kLongestSleepMs));
}

}  // namespace

InputTime InputClock(Clock::time_point time) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
}

std::optional<int> ProgramKey(std::int32_t sdlKeycode) {
  if (sdlKeycode == SDLK_RETURN || sdlKeycode == SDLK_KP_ENTER) return kKeyEnter;
  if (sdlKeycode == SDLK_ESCAPE) return kKeyEscape;
  if (sdlKeycode >= 0 && sdlKeycode < kKeyCount) return sdlKeycode;
  return std::nullopt;
}

std::optional<int> ProgramButton(int sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 3;
    default: return std::nullopt;
  }
}

void SdlEventIntake::Watch(SDL_Window* window) {
  window_ = window;
  connection_.Watch(window);
}

void SdlEventIntake::Stop() {
  connection_.Stop();
  *this = SdlEventIntake{};
}

void SdlEventIntake::DropQueued() {
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  queueMayHoldEvents_ = true;
}

void SdlEventIntake::Presented(bool sends) { rest_.Presented(sends); }

void SdlEventIntake::Pump(InputState& input) {
  if (window_ == nullptr) return;
  // Reading the window system's connection is a system call, and a frame asks
  // its dozen questions within microseconds: they share one read, so an event
  // reaches the program at most a millisecond after it arrived.
  const auto now = Clock::now();
  input.QueryAt(InputClock(now));
  if (now - lastRead_ >= kReadInterval) {
    lastRead_ = now;
    TakeInEvents(now);
  }
  // SDL's queue gains events only while SDL takes them in (its other calls
  // here queue none), and this thread is the only one that makes it: once
  // emptied it stays empty until then.
  TakenIn taken;
  if (queueMayHoldEvents_) {
    taken = TakeQueuedEvents(input);
    rest_.Took(taken);
    queueMayHoldEvents_ = false;
  }
  // A loop waiting for input (a held button) gets its next answer only with
  // the next event or a held-back release, so it sleeps until one of them
  // instead of asking again at once. The bound lets SDL's own timed work (a
  // focus change it holds back for a moment) still happen. The count starts
  // again after an event or a release, so the questions the frame asks after
  // the wait are answered at once.
  if (taken.any || !rest_.QuietQueryWaits()) return;
  const std::optional<InputTime> release = input.NextRelease();
  SDL_Event event;
  const bool arrived = SDL_WaitEventTimeout(&event, SleepMs(release, now)) == 1;
  lastRead_ = Clock::now();
  connection_.Forget();
  const InputTime woke = InputClock(lastRead_);
  input.QueryAt(woke);
  if (arrived || (release && woke >= *release)) rest_.Woke();
  if (arrived) rest_.Took(TakeWokenBy(event, input));
}

TakenIn SdlEventIntake::TakeQueuedEvents(InputState& input) {
  TakenIn taken;
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    taken.input = TakeEvent(event, input) || taken.input;
    taken.any = true;
  }
  return taken;
}

TakenIn SdlEventIntake::TakeWokenBy(const SDL_Event& event, InputState& input) {
  const bool first = TakeEvent(event, input);
  return {.any = true, .input = TakeQueuedEvents(input).input || first};
}

// Sleeps in SDL's own wait, which takes in events as they come and does
// SDL's timed work when it wakes. Until the connection has been quiet for a
// moment, SDL may still hold back a change (a focus change) that it makes at
// its next taking in, so the sleeps are short then.
std::optional<Clock::time_point> SdlEventIntake::Rest(InputState& input) {
  if (window_ == nullptr || !rest_.MayRest()) return std::nullopt;
  for (bool woken = false; !woken;) {
    const auto now = Clock::now();
    const auto settled = lastStir_ + kSettleTime;
    const int sleepMs = now < settled ? static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(settled - now).count())
                                      : kQuietPumpIntervalMs;
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, sleepMs) != 1) continue;
    lastStir_ = Clock::now();
    input.QueryAt(InputClock(lastStir_));
    woken = TakeWokenBy(event, input).input;
  }
  const auto now = Clock::now();
  lastRead_ = now;
  lastPump_ = now;
  connection_.Forget();
  queueMayHoldEvents_ = false;
  rest_.Rested();
  return now;
}

// SDL takes in events unless its connection has been quiet for a while and
// it took them in a moment ago: then there is nothing to take in, and an
// idle frame costs the one poll that is its sleep instead of several reads.
void SdlEventIntake::TakeInEvents(Clock::time_point now) {
  if (!connection_.Quiet(now, kReadInterval)) lastStir_ = now;
  if (now - lastStir_ < kSettleTime || now - lastPump_ >= kQuietPumpInterval) {
    SDL_PumpEvents();
    queueMayHoldEvents_ = true;
    connection_.Taken();
    lastPump_ = now;
  }
}

bool SdlEventIntake::TakeEvent(const SDL_Event& event, InputState& input) {
  switch (event.type) {
    case SDL_MOUSEMOTION:
      PointerAt(event.motion.x, event.motion.y, input);
      return false;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      PointerAt(event.button.x, event.button.y, input);
      if (const auto button = ProgramButton(event.button.button)) {
        if (event.type == SDL_MOUSEBUTTONDOWN) {
          input.ButtonDown(*button);
        } else {
          input.ButtonUp(*button);
        }
      }
      return true;
    case SDL_KEYDOWN:
      if (const auto key = ProgramKey(event.key.keysym.sym)) input.KeyDown(*key, event.key.repeat != 0);
      return true;
    case SDL_KEYUP:
      if (const auto key = ProgramKey(event.key.keysym.sym)) input.KeyUp(*key);
      return true;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
          input.ClearKeysAndButtons();
          return true;
        case SDL_WINDOWEVENT_EXPOSED:
          // Show the last frame again: a loop waiting on a button, or at
          // rest, presents nothing.
          SDL_UpdateWindowSurface(window_);
          return false;
        case SDL_WINDOWEVENT_MOVED:
        case SDL_WINDOWEVENT_ENTER:
        case SDL_WINDOWEVENT_LEAVE:
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_MINIMIZED:
          return false;
        default:
          // A new size or a shown window gets a new surface, painted whole
          // by the next frame; a close request is taken in and ignored.
          return true;
      }
    case SDL_QUIT:
      // The program keeps running.
      return true;
    default:
      return false;
  }
}

void SdlEventIntake::PointerAt(int windowX, int windowY, InputState& input) const {
  int width = 0, height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  const Viewport view = FitCanvas(width, height);
  input.PointerMoved(ViewToCanvas(windowX - view.x, view.w, kScreenWidth),
                     ViewToCanvas(windowY - view.y, view.h, kScreenHeight));
}

}  // namespace tug
