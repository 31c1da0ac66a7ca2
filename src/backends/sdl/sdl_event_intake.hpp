#pragma once
// Taking in SDL's events, and the rest policy built on it, for the SDL
// backend: when the window system's connection is read, when a loop waiting
// for a button's release sleeps, and how the program rests until input comes.
#include <cstdint>
#include <optional>

#include "frame_pacer.hpp"
#include "input.hpp"
#include "rest_watch.hpp"
#include "x11_connection_watch.hpp"

struct SDL_Window;
union SDL_Event;

namespace tug {

// The program's key code for an SDL key code: Enter (main and keypad) is 13,
// Escape 27, other codes below 256 stand for themselves; none for the rest.
std::optional<int> ProgramKey(std::int32_t sdlKeycode);
// The program's mouse button for an SDL button: 1 left, 2 right, 3 middle.
std::optional<int> ProgramButton(int sdlButton);

// The input rules' clock: nanoseconds of the steady clock.
InputTime InputClock(Clock::time_point time);
inline constexpr InputTime kSdlHoldPeriod = HoldPeriodOn(1'000'000'000);

// One open window's taking in of events. A frame's dozen questions share one
// read of the connection; a run of questions that find nothing new is a loop
// waiting for input, and sleeps until the next event or held-back release;
// after a frame that sent nothing and took in no input the program may rest.
// On X11 the sleep between frames watches the connection, and an idle frame
// is answered from what the program already holds.
class SdlEventIntake {
 public:
  // Watches the window's connection; events are taken in for it from now on.
  void Watch(SDL_Window* window);
  // Stops watching; the intake then starts afresh.
  void Stop();
  // Drops every event queued so far: those from before the display opened do
  // not count.
  void DropQueued();

  // Takes in pending events (see Backend::PumpEvents).
  void Pump(InputState& input);
  // Called at each present, with whether it sends anything to the screen.
  void Presented(bool sends);
  // Sleeps until `deadline`, watching the connection meanwhile.
  void SleepUntil(Clock::time_point deadline) { connection_.SleepUntil(deadline); }
  // After a present that sent nothing, of a frame that took in no input:
  // sleeps in SDL's wait until input comes and returns when it woke. None,
  // at once, otherwise.
  std::optional<Clock::time_point> Rest(InputState& input);

 private:
  void TakeInEvents(Clock::time_point now);
  // Takes in every event in SDL's queue.
  TakenIn TakeQueuedEvents(InputState& input);
  // Takes in the event that ended a wait, then every event queued behind it.
  TakenIn TakeWokenBy(const SDL_Event& event, InputState& input);
  // Applies one event; true when it can change what the program reads or
  // shows (pointer motion alone and exposure, repainted here, cannot).
  bool TakeEvent(const SDL_Event& event, InputState& input);
  void PointerAt(int windowX, int windowY, InputState& input) const;

  SDL_Window* window_ = nullptr;
  X11ConnectionWatch connection_;
  Clock::time_point lastRead_{};  // of the window system's connection
  Clock::time_point lastPump_{};  // when SDL last took in events
  Clock::time_point lastStir_{};  // when its connection last had something new
  RestWatch rest_;
  // SDL may have queued events since its queue was last emptied.
  bool queueMayHoldEvents_ = true;
};

}  // namespace tug
