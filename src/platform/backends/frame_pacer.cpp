/*
 * Derives present deadlines from an origin and a frame count, which both methods advance so that
 * they stay on one grid.
 */
#include "frame_pacer.hpp"

namespace tug {

FramePacer::Clock::time_point FramePacer::NextDeadline(Clock::time_point now) {
  constexpr std::chrono::nanoseconds kSecond = std::chrono::seconds(1);
  constexpr std::chrono::nanoseconds kPeriod = kSecond / kFramesPerSecond;
  ++frame_;
  // Deadlines are counted from the origin, not added up, so they never drift.
  auto deadline = origin_ + frame_ * kSecond / kFramesPerSecond;
  // The count starts at -1, so the first call arrives here with 0 and sets the origin.
  if (frame_ == 0 || now - deadline > kPeriod) {
    origin_ = now;
    frame_ = 0;
    deadline = now;
  }
  return deadline;
}

std::int64_t FramePacer::PassFramesUntil(Clock::time_point now) {
  if (frame_ < 0) return 0;
  constexpr std::chrono::nanoseconds kSecond = std::chrono::seconds(1);
  const auto last = origin_ + frame_ * kSecond / kFramesPerSecond;
  if (now <= last) return 0;
  // Rounds down: 40 ms past the last deadline passes 2 frames, so the next deadline falls 50 ms
  // after it.
  const std::int64_t passed = std::chrono::nanoseconds(now - last).count() * kFramesPerSecond / kSecond.count();
  frame_ += passed;
  return passed;
}

}  // namespace tug
