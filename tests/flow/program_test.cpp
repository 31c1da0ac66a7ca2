// The whole program on the virtual backend, driven by replay scripts.
#include "program.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "board.hpp"
#include "command_list.hpp"
#include "flow_support.hpp"
#include "order_line.hpp"
#include "platform.hpp"

namespace tug {
namespace {

using flowtest::InScratchFolder;
using flowtest::kDrawsBeforeBoard;
using flowtest::RunScript;
using flowtest::StateAfterDraws;

constexpr std::array<std::int32_t, kDieCount> kFirstRoll = {5, 3, 3, 4, 6, 4, 4, 2, 4, 4};
constexpr std::array<std::int32_t, kDieCount> kStartDice = {6, 6, 6, 6, 6, 6, 6, 6, 6, 6};
constexpr std::array<std::int32_t, kSliderCount> kMiddle = {7, 7, 7, 7, 7};

// Leaves the title screen in its third frame, whatever the pointer does.
constexpr const char* kLeaveTitle = "frames 2\nkey enter\n";
// One click with the left button, taken in at the start of a board frame and
// released 100 ms later, inside the same frame's wait.
constexpr const char* kClick = "frames 1\ndown 1\nwait 100\nup 1\n";

std::string At(int x, int y) { return "move " + std::to_string(x) + " " + std::to_string(y) + "\n"; }

using ProgramTest = InScratchFolder;

// The draws of the title frames decide the first roll; nothing else draws
// before it.
TEST_F(ProgramTest, TitleLeftInItsThirdFrameGivesTheKnownFirstRoll) {
  const char* leaves[] = {"key enter", "down 1", "down 2", "down 1\ndown 2", "down 2\ndown 3"};
  for (const char* leave : leaves) {
    SCOPED_TRACE(leave);
    const ReplayResult result = RunScript(std::string("frames 2\n") + leave + "\n");
    EXPECT_FALSE(result.programEnded);
    EXPECT_EQ(result.titleFrames, 2) << "the frame that leaves is not presented";
    EXPECT_EQ(result.boardFrames, 1);
    EXPECT_EQ(result.dieFaces, kFirstRoll);
    EXPECT_EQ(result.sliderValues, kMiddle);
    EXPECT_EQ(result.randomState, StateAfterDraws(kDrawsBeforeBoard + 1));
  }
}

TEST_F(ProgramTest, MiddleButtonAndEscapeDoNotLeaveTheTitle) {
  const char* inputs[] = {"down 3", "key escape", "down 3\nup 3"};
  for (const char* input : inputs) {
    SCOPED_TRACE(input);
    const ReplayResult result = RunScript(std::string(input) + "\nframes 5\n");
    EXPECT_EQ(result.titleFrames, 6);
    EXPECT_EQ(result.boardFrames, 0);
    EXPECT_EQ(result.dieFaces, kStartDice);
    EXPECT_EQ(result.randomState, StateAfterDraws(2 * 6));
    EXPECT_EQ(result.order, "") << "no board frame, no order line";
  }
}

// A press and its release taken in by one query (a tap, a click sent all at
// once) count as the button held for one frame period: the title is left in
// the frame that took them in, whichever button it was.
TEST_F(ProgramTest, APressAndReleaseInsideOneFrameLeaveTheTitle) {
  for (const char* button : {"1", "2"}) {
    SCOPED_TRACE(button);
    const ReplayResult result =
        RunScript(std::string("frames 2\nmove 500 750\ndown ") + button + "\nup " + button + "\n");
    EXPECT_EQ(result.titleFrames, 2);
    EXPECT_EQ(result.boardFrames, 1);
    EXPECT_EQ(result.dieFaces, kFirstRoll);
  }
}

// The Escape hit stays pending through the title and the change-over, and the
// first Escape test of the board screen ends the program before any frame.
TEST_F(ProgramTest, EscapeOnTheTitleEndsTheProgramRightAfterLeavingIt) {
  WriteFile("art/list.txt", "Attack\nDefend\n");
  const ReplayResult result = RunScript("key escape\nframes 2\nkey enter\nframes 10\n");
  EXPECT_TRUE(result.programEnded);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.boardFrames, 0);
  EXPECT_EQ(result.dieFaces, kFirstRoll) << "the dice were rolled";
  EXPECT_EQ(commandList[9], "Defend") << "the command list was read";
  EXPECT_EQ(result.order, "");
  EXPECT_EQ(result.randomState, StateAfterDraws(kDrawsBeforeBoard));
}

TEST_F(ProgramTest, EscapeOnTheBoardEndsBeforeTheNextFrame) {
  const ReplayResult result = RunScript(std::string(kLeaveTitle) + "frames 4\nkey escape\nframes 10\n");
  EXPECT_TRUE(result.programEnded);
  EXPECT_EQ(result.boardFrames, 4);
  EXPECT_EQ(result.randomState, StateAfterDraws(kDrawsBeforeBoard + 4));
}

// A key held down and repeating is one hit: the title takes it, and the
// repeats leave nothing pending behind.
TEST_F(ProgramTest, EnterHeldCountsOnce) {
  std::vector<Step> steps = {{StepKind::KeyDown, kKeyEnter}};
  for (int i = 0; i < 5; ++i) {
    steps.push_back({StepKind::Frames, 1});
    steps.push_back({StepKind::KeyRepeat, kKeyEnter});
  }
  steps.push_back({StepKind::Frames, 1});
  const ReplayResult result = RunReplay(steps);
  EXPECT_EQ(result.titleFrames, 0) << "left in the first frame";
  EXPECT_EQ(TheInput().TakeKeyHits(kKeyEnter), 0);
}

TEST_F(ProgramTest, EnterBeforeTheDisplayOpenedDoesNotCount) {
  ReplayOptions options;
  options.beforeStart = [] { TheInput().KeyDown(kKeyEnter, false); };
  const ReplayResult result = RunScript("frames 3\n", options);
  EXPECT_EQ(result.titleFrames, 4);
  EXPECT_EQ(result.boardFrames, 0);
}

// The button that leaves the title is flushed: held over Roll it does
// nothing until it is released and pressed again, and then rolls once.
TEST_F(ProgramTest, ButtonHeldFromTheTitleActsOnlyWhenPressedAgain) {
  const std::string held = At(500, 750) + "frames 2\ndown 1\nframes 5\n";
  const ReplayResult still = RunScript(held);
  EXPECT_EQ(still.boardFrames, 6);
  EXPECT_EQ(still.dieFaces, kFirstRoll);
  EXPECT_EQ(still.randomState, StateAfterDraws(kDrawsBeforeBoard + 6));

  const ReplayResult again = RunScript(held + "up 1\n" + kClick + "frames 1\n");
  EXPECT_EQ(again.boardFrames, 8);
  EXPECT_EQ(again.randomState, StateAfterDraws(kDrawsBeforeBoard + 8 + 10)) << "one roll";
  EXPECT_NE(again.dieFaces, kFirstRoll);
}

enum class Acted { Nothing, Roll, Auto, Reset };

struct PointerCase {
  int x;
  int y;
  Acted acted;
};

// Bounds are strict: a pointer on a bound is outside.
constexpr PointerCase kPointerCases[] = {
    {433, 750, Acted::Nothing}, {434, 750, Acted::Roll},    {602, 750, Acted::Roll},
    {603, 750, Acted::Nothing}, {500, 730, Acted::Nothing}, {500, 731, Acted::Roll},
    {500, 766, Acted::Roll},    {500, 767, Acted::Nothing}, {620, 750, Acted::Nothing},
    {621, 750, Acted::Auto},    {751, 766, Acted::Auto},    {752, 750, Acted::Nothing},
    {680, 767, Acted::Nothing}, {328, 750, Acted::Nothing}, {329, 731, Acted::Reset},
    {415, 766, Acted::Reset},   {416, 750, Acted::Nothing}, {370, 730, Acted::Nothing},
    {610, 750, Acted::Nothing}, {500, 700, Acted::Nothing},
};

bool AllLocked(const std::array<std::int32_t, kSliderCount>& values) {
  for (const std::int32_t value : values) {
    if (value != kLeftEnd && value != kRightEnd) return false;
  }
  return true;
}

// Before the click under test, the plus zone of slider 1 moves it to 8, so a
// reset shows. A click that hits nothing holds no frame, so the number of
// frames differs from case to case.
TEST_F(ProgramTest, ButtonsHitOnlyStrictlyInside) {
  const std::string before = std::string(kLeaveTitle) + At(940, 660) + kClick;
  for (const PointerCase& c : kPointerCases) {
    SCOPED_TRACE(::testing::Message() << "(" << c.x << ", " << c.y << ")");
    const ReplayResult result = RunScript(before + At(c.x, c.y) + kClick + "frames 1\n");
    const int frames = result.boardFrames;
    const std::int32_t unrolled = StateAfterDraws(kDrawsBeforeBoard + frames);
    switch (c.acted) {
      case Acted::Nothing:
        EXPECT_EQ(result.randomState, unrolled);
        EXPECT_EQ(result.sliderValues[0], 8);
        break;
      case Acted::Roll:
        EXPECT_EQ(result.randomState, StateAfterDraws(kDrawsBeforeBoard + frames + 10));
        break;
      case Acted::Auto:
        EXPECT_TRUE(AllLocked(result.sliderValues));
        break;
      case Acted::Reset:
        EXPECT_EQ(result.randomState, unrolled);
        EXPECT_EQ(result.sliderValues, kMiddle);
        break;
    }
  }
}

// The boxes the page is told of (ButtonBox, ZoneBox, through PixelsOf) are
// the very pixels a click acts on: each corner pixel acts, the pixel just
// outside each edge does not. As above, slider 1 stands at 8 first, so that
// Reset shows.
TEST_F(ProgramTest, TheTargetsToldToThePageAreThePixelsThatAct) {
  const std::string before = std::string(kLeaveTitle) + At(940, 660) + kClick;
  std::vector<HitPixels> targets;
  for (int i = 0; i < kButtonCount; ++i) targets.push_back(PixelsOf(ButtonBox(i)));
  for (int i = 0; i < kZoneCount; ++i) targets.push_back(PixelsOf(ZoneBox(i)));
  for (const HitPixels& t : targets) {
    const std::array<std::pair<int, int>, 4> inside = {{{t.left, t.top}, {t.right, t.top}, {t.left, t.bottom},
                                                        {t.right, t.bottom}}};
    const std::array<std::pair<int, int>, 4> outside = {{{t.left - 1, t.top}, {t.right + 1, t.bottom},
                                                         {t.left, t.top - 1}, {t.right, t.bottom + 1}}};
    for (const auto& [points, acts] : {std::pair{inside, true}, std::pair{outside, false}}) {
      for (const auto& [x, y] : points) {
        SCOPED_TRACE(::testing::Message() << "(" << x << ", " << y << ")");
        const ReplayResult result = RunScript(before + At(x, y) + kClick + "frames 1\n");
        const bool acted = result.randomState != StateAfterDraws(kDrawsBeforeBoard + result.boardFrames) ||
                           result.sliderValues != std::array<std::int32_t, kSliderCount>{8, 7, 7, 7, 7};
        EXPECT_EQ(acted, acts);
      }
    }
  }
}

// The right and middle buttons do nothing on the board screen.
TEST_F(ProgramTest, OnlyTheLeftButtonWorksTheBoard) {
  for (const char* button : {"2", "3"}) {
    SCOPED_TRACE(button);
    const std::string click = std::string("frames 1\ndown ") + button + "\nwait 100\nup " + button + "\n";
    const ReplayResult result =
        RunScript(std::string(kLeaveTitle) + At(500, 750) + click + At(940, 660) + click + "frames 1\n");
    EXPECT_EQ(result.randomState, StateAfterDraws(kDrawsBeforeBoard + result.boardFrames));
    EXPECT_EQ(result.sliderValues, kMiddle);
  }
}

// While the button is held nothing is presented; the release lets the frame
// finish with one roll, and Escape hit during the hold ends the program at
// the Escape test after that frame.
TEST_F(ProgramTest, HeldClickFreezesFramesUntilItsReleaseAndActsOnce) {
  std::vector<Ticks> presents;
  ReplayOptions options;
  options.onPresent = [&](const VirtualBackend& backend) { presents.push_back(backend.Now()); };
  const ReplayResult result = RunScript(std::string(kLeaveTitle) + At(500, 750) +
                                            "frames 1\ndown 1\nwait 3000\nkey escape\nwait 2000\nup 1\nframes 1\n",
                                        options);
  EXPECT_TRUE(result.programEnded);
  ASSERT_EQ(result.boardFrames, 2);
  ASSERT_EQ(presents.size(), 4u);
  EXPECT_GE(presents[3] - presents[2], 5 * kTicksPerSecond);
  EXPECT_EQ(result.randomState, StateAfterDraws(kDrawsBeforeBoard + 2 + 10));
}

// Clicks held from no time at all to several frames, 150 ms apart: four on
// the minus zone of slider 1 step it down four times, and a click on Roll
// right after them rolls once.
TEST_F(ProgramTest, EveryClickActsWhateverItsHold) {
  for (const char* hold : {"", "wait 1\n", "wait 5\n", "wait 20\n", "wait 80\n"}) {
    SCOPED_TRACE(std::string("hold: ") + hold);
    const std::string click = std::string("down 1\n") + hold + "up 1\nwait 150\n";
    std::string script = std::string(kLeaveTitle) + "frames 1\n" + At(100, 663);
    for (int i = 0; i < 4; ++i) script += click;
    const ReplayResult stepped = RunScript(script + "frames 1\n");
    EXPECT_EQ(stepped.sliderValues[0], 3);
    EXPECT_EQ(stepped.randomState, StateAfterDraws(kDrawsBeforeBoard + stepped.boardFrames));

    const ReplayResult rolled = RunScript(script + At(518, 748) + click + "frames 1\n");
    EXPECT_EQ(rolled.randomState, StateAfterDraws(kDrawsBeforeBoard + rolled.boardFrames + 10)) << "one roll";
    EXPECT_EQ(rolled.sliderValues[0], std::clamp(3 - rolled.dieFaces[0] + rolled.dieFaces[1], 0, 14));
  }
}

// Long pauses, from seconds to an hour, before a press, Enter or Escape: the
// program rests through them (RunScript checks that a run making every frame
// comes to the same), and the first input after the pause acts as it would.
TEST_F(ProgramTest, LongPausesAreRestedAndTheInputAfterThemActs) {
  const std::string hour = "wait 600000\nwait 600000\nwait 600000\nwait 600000\nwait 600000\nwait 600000\n";
  struct Case {
    const char* name;
    std::string script;
    std::int64_t restedAtLeast;  // frames
  };
  const std::string board = std::string(kLeaveTitle) + "frames 1\n";
  const Case cases[] = {
      {"two seconds on the title, then Enter", "wait 2000\nkey enter\nframes 1\n", 100},
      {"an hour on the title, then a click", hour + "down 1\nup 1\n", 215'000},
      {"five seconds on the board, then Roll", board + "wait 5000\n" + At(518, 748) + "down 1\nup 1\nframes 2\n", 290},
      {"ten minutes on the board, then a minus click", board + "wait 600000\n" + At(100, 663) + "down 1\nwait 50\nup 1\nframes 2\n",
       35'900},
      {"half a minute on the board, then Escape", board + "wait 30000\nkey escape\nframes 5\n", 1790},
      {"Escape on the title, a minute, then Enter", "key escape\nwait 60000\nkey enter\nframes 5\n", 3590},
      {"a click, ten seconds, a click", board + At(100, 663) + "down 1\nup 1\nwait 10000\ndown 1\nup 1\nframes 2\n",
       590},
      {"pointer moves during the pause", board + "wait 3000\nmove 10 10\nwait 3000\n" + At(940, 663) +
                                             "down 1\nup 1\nframes 2\n", 350},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReplayResult result = RunScript(c.script);
    EXPECT_GE(result.restedFrames, c.restedAtLeast);
  }
}

// Scripts made at random, with pauses between their steps: resting changes
// nothing in any of them (RunScript runs each both ways).
TEST_F(ProgramTest, RandomScriptsRunTheSameRestingOrNot) {
  std::mt19937 random(20261216);
  const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  const std::string points[] = {At(100, 663), At(940, 143), At(518, 748), At(686, 748), At(372, 748), At(500, 300)};
  for (int run = 0; run < 20; ++run) {
    std::string script;
    for (int step = pick(3, 25); step > 0; --step) {
      switch (pick(0, 9)) {
        case 0: script += "wait " + std::to_string(pick(0, 3000)) + "\n"; break;
        case 1: script += "frames " + std::to_string(pick(0, 4)) + "\n"; break;
        case 2: script += points[pick(0, 5)]; break;
        case 3: script += "down 1\n"; break;
        case 4: script += "up 1\n"; break;
        case 5: script += pick(0, 3) == 0 ? "key escape\n" : "key enter\n"; break;
        case 6: script += pick(0, 1) == 0 ? "unfocus\n" : "focus\n"; break;
        case 7: script += "down " + std::to_string(pick(2, 3)) + "\nup " + std::to_string(pick(2, 3)) + "\n"; break;
        case 8: script += "close\n"; break;
        default: script += "wait " + std::to_string(pick(0, 40)) + "\n"; break;
      }
    }
    // Released at the end, so that no run is held in a wait until its grace time.
    script += "up 1\nframes 2\n";
    SCOPED_TRACE(script);
    RunScript(script);
  }
}

TEST_F(ProgramTest, DraggedIntoAutoStartsItOnRelease) {
  const ReplayResult result = RunScript(std::string(kLeaveTitle) + At(500, 600) +
                                        "frames 1\ndown 1\nframes 2\n" + At(680, 750) +
                                        "wait 50\nup 1\nframes 1\n");
  ASSERT_EQ(result.boardFrames, 5);
  EXPECT_TRUE(AllLocked(result.sliderValues));
}

// Auto from the start state, clicked in the second board frame: the same as
// the model's own AutoRoll after the same draws.
TEST_F(ProgramTest, AutoFromTheStartState) {
  WriteFile("art/list.txt", "c1\nc2\nc3\nc4\nc5\nc6\nc7\nc8\nc9\nc10\n");
  const ReplayResult result = RunScript(std::string(kLeaveTitle) + At(680, 750) + kClick + "frames 1\n");
  ASSERT_EQ(result.boardFrames, 3);

  StateAfterDraws(2 * 3);
  RollDice();
  for (int frame = 0; frame < 2; ++frame) static_cast<void>(RandomInt(1, 1));
  AutoRoll();
  static_cast<void>(RandomInt(1, 1));  // the third frame's draw
  const std::int32_t expectedState = randomState;
  std::array<std::int32_t, kSliderCount> values{};
  for (int i = 0; i < kSliderCount; ++i) values[i] = sliders[i].value;
  EXPECT_EQ(result.sliderValues, values);
  EXPECT_EQ(result.dieFaces, dice);
  EXPECT_EQ(result.randomState, expectedState);
  EXPECT_TRUE(AllLocked(result.sliderValues));
  BuildOrderLine();
  EXPECT_EQ(result.order, OrderLineText());
}

}  // namespace
}  // namespace tug
