/*
 * Counts frames from an origin time and turns the count into deadlines, moving the origin when a
 * frame comes too late to keep the grid.
 */
#include "frame_pacer.hpp"

namespace tug {
namespace {

constexpr std::chrono::nanoseconds kSecond = std::chrono::seconds(1);
constexpr std::chrono::nanoseconds kPeriod = kSecond / FramePacer::kFramesPerSecond;

}  // namespace

Clock::time_point FramePacer::Deadline(std::int64_t frame) const {
  // Multiplying first puts frame 60 exactly one second after the origin; 60 times the truncated
  // kPeriod would be 40 ns short.
  return origin_ + frame * kSecond / kFramesPerSecond;
}

Clock::time_point FramePacer::NextDeadline(Clock::time_point now) {
  ++frame_;
  auto deadline = Deadline(frame_);
  if (frame_ == 0 || now - deadline > kPeriod) {
    origin_ = now;
    frame_ = 0;
    deadline = now;
  }
  return deadline;
}

bool FramePacer::Due(Clock::time_point now) {
  if (frame_ >= 0 && now < Deadline(frame_ + 1) - kPeriod / 4) return false;
  NextDeadline(now);
  return true;
}

std::int64_t FramePacer::PassFramesUntil(Clock::time_point now) {
  if (frame_ < 0) return 0;
  const auto last = Deadline(frame_);
  if (now <= last) return 0;
  // Rounds down: 50 ms after the last deadline is 3 frames, and a remainder is left for the next
  // call.
  const std::int64_t passed = std::chrono::nanoseconds(now - last).count() * kFramesPerSecond / kSecond.count();
  frame_ += passed;
  return passed;
}

}  // namespace tug
