// Close requests, focus changes, and how a replay ends when the program does
// not end it.
#include <gtest/gtest.h>

#include <string>

#include "flow_support.hpp"

namespace tug {
namespace {

using flowtest::InScratchFolder;
using flowtest::kDrawsBeforeBoard;
using flowtest::RunScript;
using flowtest::StateAfterDraws;

struct EventCase {
  const char* name;
  const char* script;
  bool ended;
  int titleFrames;
  int boardFrames;
  int rolls;
};

// "frames 2 / key enter" leaves the title in its third frame; the pointer at
// (500, 750) is over the Roll button.
const EventCase kEventCases[] = {
    {"CloseOnTheTitleIsIgnored", "close\nframes 3\n", false, 4, 0, 0},
    {"CloseOnTheBoardIsIgnored", "frames 2\nkey enter\nclose\nframes 3\nkey escape\n", true, 2, 3, 0},
    {"CloseDuringAHeldClickIsIgnored",
     "move 500 750\nframes 2\nkey enter\nframes 1\ndown 1\nclose\nwait 50\nup 1\nframes 1\n", false, 2, 3, 1},
    {"LosingFocusDropsAPendingEnter", "frames 2\nkey enter\nunfocus\nframes 2\n", false, 5, 0, 0},
    {"LosingFocusReleasesAHeldButtonOnTheTitle", "down 1\nunfocus\nframes 2\n", false, 3, 0, 0},
    {"RegainingFocusDropsAHeldButton", "down 2\nfocus\nframes 2\n", false, 3, 0, 0},
    {"InputWorksAgainAfterFocusReturns", "unfocus\nframes 1\nfocus\nkey enter\nframes 1\n", false, 1, 2, 0},
    {"LosingFocusDropsAPendingEscape", "frames 2\nkey enter\nframes 1\nkey escape\nunfocus\nframes 2\n", false, 2, 4,
     0},
    {"LosingFocusEndsTheWaitOfAHeldClick",
     "move 500 750\nframes 2\nkey enter\nframes 1\ndown 1\nwait 50\nunfocus\nframes 1\n", false, 2, 3, 1},
};

using SystemEventsTest = InScratchFolder;

TEST_F(SystemEventsTest, CloseRequestsAndFocusChanges) {
  for (const EventCase& c : kEventCases) {
    SCOPED_TRACE(c.name);
    const ReplayResult result = RunScript(c.script);
    EXPECT_EQ(result.programEnded, c.ended);
    EXPECT_EQ(result.titleFrames, c.titleFrames);
    EXPECT_EQ(result.boardFrames, c.boardFrames);
    const int titleFrameLeft = c.titleFrames + 1;
    const int draws = c.boardFrames == 0 && !c.ended
                          ? 2 * c.titleFrames
                          : 2 * titleFrameLeft + 10 + c.boardFrames + 10 * c.rolls;
    EXPECT_EQ(result.randomState, StateAfterDraws(draws));
  }
}

TEST_F(SystemEventsTest, CloseRequestsAreTakenIn) {
  const ReplayResult result = RunScript("close\nframes 1\nclose\nframes 1\n");
  EXPECT_EQ(result.closeRequests, 2);
}

// A button held for good keeps the program in its wait, where no present
// comes: the run ends a grace time after the last step, or after the last
// present while a frames step waits for one.
TEST_F(SystemEventsTest, RunHeldInAWaitEndsAfterTheGraceTime) {
  struct HeldCase {
    const char* script;
    Ticks grace;
  };
  const HeldCase cases[] = {
      {"move 500 750\nframes 2\nkey enter\nframes 1\ndown 1\n", kReplayGrace},
      {"move 500 750\nframes 2\nkey enter\nframes 1\ndown 1\nframes 1\nup 1\n", kTicksPerSecond},
  };
  // The button goes down at the first query after the first board frame.
  constexpr Ticks kDownAt = 3 * kTicksPerFrame;
  for (const HeldCase& c : cases) {
    SCOPED_TRACE(c.script);
    ReplayOptions options;
    options.grace = c.grace;
    const ReplayResult result = RunScript(c.script, options);
    EXPECT_FALSE(result.programEnded);
    EXPECT_EQ(result.boardFrames, 1);
    EXPECT_EQ(result.randomState, StateAfterDraws(kDrawsBeforeBoard + 2)) << "no roll";
    EXPECT_GE(result.endTime, kDownAt + c.grace);
    EXPECT_LT(result.endTime, kDownAt + c.grace + kTicksPerMillisecond);
  }
}

}  // namespace
}  // namespace tug
