#pragma once
// The frame clock, and the grid of 1/60 s that every screen shows its frames
// on: the SDL window sleeps to its deadlines, the page takes the animation
// frames that fall on it.
#include <chrono>
#include <cstdint>

namespace tug {

// The clock frames are paced by. The page's own clock (performance.now())
// is read onto it (PageTime, browser_backend.hpp); only its differences count.
using Clock = std::chrono::steady_clock;

// Deadlines for presents on a fixed grid of 1/60 s from the first one. A frame
// that comes late keeps the grid (the next deadline may already have passed);
// one more than a whole period late starts a new grid rather than letting a
// burst of frames catch up.
class FramePacer {
 public:
  static constexpr int kFramesPerSecond = 60;

  // The time at which the next present should happen, given the time now;
  // that frame is then taken.
  Clock::time_point NextDeadline(Clock::time_point now);
  // For a screen that refreshes at its own rate (the page's animation
  // frames): whether the refresh at `now` shows the next frame, which it then
  // takes. A refresh may come a quarter of a period early: its time is when
  // the screen refreshes, which wobbles.
  bool Due(Clock::time_point now);
  // Counts the whole frame periods from the last deadline to `now` as frames
  // that passed, so that the next deadline follows them on the grid; returns
  // how many.
  std::int64_t PassFramesUntil(Clock::time_point now);

 private:
  // Deadlines are counted from the origin, not added up, so they never drift.
  Clock::time_point Deadline(std::int64_t frame) const;

  Clock::time_point origin_{};
  std::int64_t frame_ = -1;  // the frame last taken; none yet
};

}  // namespace tug
