#pragma once
// A backend without a screen: a virtual clock, input from a list of steps and
// the presented frames kept in memory. It runs the whole program in tests and
// in tugdice-replay.
//
// Clock: starts at 0 when the display opens. Every Present waits for the next
// vertical blank, the next multiple of 1/60 s strictly after now. Every
// PumpEvents (that is, every input query) takes one microsecond, so a loop that
// only waits for a button release still lets time pass. Time is counted in
// ticks of 1/60 microsecond, so a frame and a microsecond are both whole
// numbers of ticks and no rounding ever creeps in.
//
// Steps: kept in order. Each step is due relative to the moment the step
// before it was taken in (for the first step: the moment the display opened):
//  - a wait step is due that many milliseconds later;
//  - a frames step is due once that many more frames have been presented (the
//    clearing present made on opening is not a frame);
//  - every other step is due at once.
// A step is taken in by the first PumpEvents made at or after it is due;
// taking it in marks the moment the next step counts from.
//
// Rest: after a frame that showed nothing new and took in no step but waits,
// frame counts and pointer moves, the frames up to the one that would take
// in the next step are presented at once, each at its own vertical blank,
// without the program making them: the clock, the frame count and the hooks
// go as they would have with the frames made, since such a frame asks the
// same questions as the one before it, one microsecond each. With no step
// left there is nothing to wake for, and it does not rest.
#include <cstdint>
#include <functional>
#include <vector>

#include "backend.hpp"
#include "canvas.hpp"
#include "input.hpp"
#include "rest_watch.hpp"

namespace tug {

using Ticks = std::int64_t;
inline constexpr Ticks kTicksPerMicrosecond = 60;
inline constexpr Ticks kTicksPerMillisecond = 1000 * kTicksPerMicrosecond;
inline constexpr Ticks kTicksPerSecond = 1000 * kTicksPerMillisecond;
inline constexpr Ticks kTicksPerFrame = kTicksPerSecond / 60;
static_assert(kTicksPerFrame * 60 == kTicksPerSecond, "a frame is a whole number of ticks");

enum class StepKind {
  Wait,       // amount: milliseconds
  Frames,     // amount: frames
  Move,       // x, y
  Down,       // button
  Up,         // button
  KeyDown,    // key; one down report, as when a key is first pressed
  KeyRepeat,  // key; a repeated down report of a key already held
  KeyUp,      // key
  KeyHit,     // key; down and up: one hit
  Close,      // a close request from the system
  Unfocus,    // the program loses the input focus
  Focus,      // the program regains the input focus
};

struct Step {
  StepKind kind = StepKind::Wait;
  std::int64_t amount = 0;  // milliseconds or frames; the button or key otherwise
  int x = 0;
  int y = 0;
};

// Thrown from a hook to stop a run from inside Present or PumpEvents.
struct StopRun {};

class VirtualBackend : public Backend {
 public:
  explicit VirtualBackend(std::vector<Step> steps = {});

  bool Open(InputState& input) override;
  void Present(const Canvas& canvas, std::span<const Rect> changed) override;
  void PumpEvents(InputState& input) override;
  std::int64_t Rest(InputState& input) override;

  // Called at the end of every Present and of every PumpEvents; may throw StopRun.
  std::function<void()> onPresent;
  std::function<void()> onPump;

  Ticks Now() const { return now_; }
  // Frames presented since the display opened, the clearing present not counted.
  int Frames() const { return frames_; }
  // Of those, the frames presented by Rest, without the program making them.
  std::int64_t RestedFrames() const { return restedFrames_; }
  Ticks LastPresentTime() const { return lastPresent_; }
  // The last presented frame, 0x00RRGGBB; black after opening.
  const std::vector<std::uint32_t>& LastFrame() const { return lastFrame_; }
  // The rectangles the last Present was told had changed.
  const std::vector<Rect>& LastChanged() const { return lastChanged_; }

  bool AllStepsTakenIn() const { return next_ == steps_.size(); }
  // How many steps, from the first on, have been taken in.
  std::size_t StepsTakenIn() const { return next_; }
  // The moment the last step was taken in (0 for an empty list).
  Ticks LastTakeInTime() const { return anchorTime_; }
  // The step waiting to be taken in, or nullptr when all are.
  const Step* PendingStep() const;

  int CloseRequests() const { return closeRequests_; }
  bool Focused() const { return focused_; }

 private:
  bool Due(const Step& step) const;
  // How many frames may be rested before the one whose questions take in
  // the pending step.
  std::int64_t FramesBeforeNextStep() const;
  void Apply(const Step& step, InputState& input);
  void CopyRect(const Canvas& canvas, const Rect& rect);

  std::vector<Step> steps_;
  std::size_t next_ = 0;
  Ticks anchorTime_ = 0;
  int anchorFrames_ = 0;

  Ticks now_ = 0;
  Ticks lastPresent_ = 0;
  int frames_ = 0;
  std::vector<std::uint32_t> lastFrame_;
  std::vector<Rect> lastChanged_;
  int closeRequests_ = 0;
  bool focused_ = true;
  std::int64_t restedFrames_ = 0;
  int pumpsThisFrame_ = 0;
  int pumpsLastFrame_ = 0;  // questions the frame last presented asked
  RestWatch rest_;
};

}  // namespace tug
