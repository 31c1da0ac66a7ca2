// The grid of 1/60 s that frames are presented on: the deadlines that the
// SDL window sleeps to, and which of the page's animation frames show a frame.
#include "frame_pacer.hpp"

#include <gtest/gtest.h>

#include "browser_backend.hpp"

namespace tug {
namespace {

using std::chrono::milliseconds;

const Clock::time_point kStart = Clock::time_point{} + std::chrono::hours(1);
constexpr std::chrono::nanoseconds kSecond = std::chrono::seconds(1);

Clock::time_point FrameAt(std::int64_t frame, Clock::time_point origin = kStart) {
  return origin + frame * kSecond / 60;
}

TEST(FramePacer, FramesOnTimeKeepAGridWithoutDrift) {
  FramePacer pacer;
  EXPECT_EQ(pacer.NextDeadline(kStart), kStart);
  // Each frame is done 3 ms after the previous present.
  Clock::time_point deadline = kStart;
  for (int frame = 1; frame <= 600; ++frame) {
    deadline = pacer.NextDeadline(deadline + milliseconds(3));
    ASSERT_EQ(deadline, FrameAt(frame)) << "frame " << frame;
  }
  EXPECT_EQ(deadline, kStart + std::chrono::seconds(10));
}

TEST(FramePacer, SlightlyLateFrameKeepsTheGridFarLateOneStartsANewGrid) {
  FramePacer pacer;
  pacer.NextDeadline(kStart);
  // 13 ms past the first deadline: present at once, then back on the grid.
  EXPECT_EQ(pacer.NextDeadline(kStart + milliseconds(30)), FrameAt(1));
  EXPECT_EQ(pacer.NextDeadline(kStart + milliseconds(31)), FrameAt(2));
  // 100 ms of work: no burst of catch-up frames, a new grid from now.
  const Clock::time_point late = FrameAt(2) + milliseconds(100);
  EXPECT_EQ(pacer.NextDeadline(late), late);
  EXPECT_EQ(pacer.NextDeadline(late + milliseconds(1)), FrameAt(1, late));
}

// Frames shown in one second of animation frames at `hz`, the frame times
// wobbling by `jitterMs` either way.
int FramesShownPerSecond(double hz, double jitterMs) {
  FramePacer pacer;
  int shown = 0;
  for (int i = 0; i < static_cast<int>(hz); ++i) {
    const double wobble = (i % 2 == 0 ? jitterMs : -jitterMs);
    shown += pacer.Due(PageTime(1000.0 * i / hz + wobble)) ? 1 : 0;
  }
  return shown;
}

TEST(FramePacerOnThePage, ShowsSixtyFramesASecondWhateverTheScreensRate) {
  struct Case {
    double hz;
    int shown;
  };
  // A screen slower than 60 Hz shows a frame in every one of its own.
  for (const Case c : {Case{60, 60}, Case{75, 60}, Case{120, 60}, Case{144, 60}, Case{240, 60}, Case{50, 50}}) {
    EXPECT_NEAR(FramesShownPerSecond(c.hz, 0), c.shown, 1) << c.hz << " Hz";
    EXPECT_NEAR(FramesShownPerSecond(c.hz, 1.0), c.shown, 1) << c.hz << " Hz, frame times wobbling by 1 ms";
  }
}

TEST(FramePacerOnThePage, AfterALongGapStartsAFreshGridInsteadOfABurst) {
  FramePacer pacer;
  ASSERT_TRUE(pacer.Due(PageTime(0)));
  ASSERT_TRUE(pacer.Due(PageTime(16.7)));
  // The page was hidden for half a second: the next frame shows at once...
  EXPECT_TRUE(pacer.Due(PageTime(520)));
  // ...and 120 Hz frames after it show every other one, not all to catch up.
  EXPECT_FALSE(pacer.Due(PageTime(528.3)));
  EXPECT_TRUE(pacer.Due(PageTime(536.7)));
  EXPECT_FALSE(pacer.Due(PageTime(545)));
}

}  // namespace
}  // namespace tug
