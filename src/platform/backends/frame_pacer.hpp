#pragma once
// Deadlines for presents on a fixed grid of 1/60 s, for a screen whose driver
// does not hold presents to the vertical blank itself.
#include <chrono>
#include <cstdint>

namespace tug {

// Deadlines for presents on a fixed grid of 1/60 s from the first one. A frame
// that comes late keeps the grid (the next deadline may already have passed);
// one more than a whole period late starts a new grid rather than letting a
// burst of frames catch up.
class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kFramesPerSecond = 60;

  // The time at which the next present should happen, given the time now.
  Clock::time_point NextDeadline(Clock::time_point now);
  // Counts the whole frame periods from the last deadline to `now` as frames
  // that passed, so that the next deadline follows them on the grid; returns
  // how many.
  std::int64_t PassFramesUntil(Clock::time_point now);

 private:
  Clock::time_point origin_{};
  std::int64_t frame_ = -1;
};

}  // namespace tug
