// The real tugdice in a real window: a private X server, the program started
// in a folder of its own, driven with xdotool and checked from screenshots
// against frames that the program's own drawing code makes in this process.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <thread>

#include "click_checks.hpp"
#include "program_session.hpp"

namespace tug {
namespace {

using std::chrono::milliseconds;
using testing::AllAt;
using testing::AllLocked;
using testing::BoardState;
using testing::kAutoX;
using testing::kButtonsY;
using testing::kResetX;
using testing::kRollX;
using testing::ProgramSession;
using testing::Rolled;

// Escape ends the program within a second. Sanitizer builds scan the heap
// for leaks on the way out, which takes some of that second by itself.
#if defined(__SANITIZE_ADDRESS__)
constexpr milliseconds kEscapeLimit{3000};
#else
constexpr milliseconds kEscapeLimit{1000};
#endif
// Where only the exit status matters.
constexpr milliseconds kEndLimit{10'000};

class RealProgram : public ::testing::Test {
 protected:
  RealProgram() { testing::CopyArt(TUGDICE_ART_DIR, work_.Path()); }

  // Starts the program in the work folder, up to its title screen.
  void StartAtTitle() {
    session_ = std::make_unique<ProgramSession>(testing::Launch{{TUGDICE_PROGRAM_PATH}, work_.Path(), {}, {}},
                                                work_.Path());
    ASSERT_TRUE(session_->StartAtTitle());
  }

  // Enter leaves the title screen for a board with every marker in the middle.
  void LeaveTitle() { ASSERT_TRUE(session_->LeaveTitle(board_)); }

  void StartOnBoard() {
    ASSERT_NO_FATAL_FAILURE(StartAtTitle());
    ASSERT_NO_FATAL_FAILURE(LeaveTitle());
  }

  void EndWithEscape() {
    session_->Key("Escape");
    EXPECT_TRUE(session_->EndsWithin(kEndLimit, 0));
  }

  testing::TempFolder work_;
  std::unique_ptr<ProgramSession> session_;
  BoardState board_;  // as last seen
};

TEST_F(RealProgram, TitleShowsItsTextAloneUntilEnterBringsTheBoard) {
  // The whole screen equals the title frame: its lines in white on black and
  // nothing of the board.
  ASSERT_NO_FATAL_FAILURE(StartAtTitle());
  ASSERT_NO_FATAL_FAILURE(LeaveTitle());
  EndWithEscape();
  EXPECT_EQ(session_->Process().Err(), "");
  EXPECT_EQ(session_->Process().Out(), "");
}

TEST_F(RealProgram, RollClickShowsNewDiceAndThenTheMarkersTheyMove) {
  ASSERT_NO_FATAL_FAILURE(StartOnBoard());
  const BoardState before = board_;
  session_->Click(kRollX, kButtonsY);
  EXPECT_TRUE(session_->ShowsBoard(board_, [&](const BoardState& b) {
    return b.dice != before.dice && b.values == Rolled(before.values, b.dice);
  }));
  EndWithEscape();
}

TEST_F(RealProgram, AutoLocksEveryMarkerAtAnEndAndTheOrderLineNamesFiveCommands) {
  ASSERT_NO_FATAL_FAILURE(StartOnBoard());
  session_->Click(kAutoX, kButtonsY);
  ASSERT_TRUE(session_->ShowsBoard(board_, AllLocked));

  const testing::ExpectedScreens& expected = session_->Expected();
  const std::string line = expected.OrderLine(board_.values);
  std::size_t from = 0;
  for (int slider = kSliderCount - 1; slider >= 0; --slider) {
    const std::size_t k = static_cast<std::size_t>(slider);
    const int end = board_.values[k] == kLeftEnd ? 0 : 1;
    EXPECT_TRUE(board_.markerX[k] == expected.MarkerX(slider, kLeftEnd) ||
                board_.markerX[k] == expected.MarkerX(slider, kRightEnd))
        << "marker " << slider + 1 << " at x " << board_.markerX[k];
    // The order line, which the screen was just found to show, names the
    // commands from the top row down.
    const std::string& command = expected.Command(slider, end);
    const std::size_t at = line.find(command, from);
    EXPECT_NE(at, std::string::npos) << "'" << command << "' in " << line;
    from = at == std::string::npos ? from : at + command.size();
  }
  EndWithEscape();
}

TEST_F(RealProgram, ResetBringsLockedMarkersBackToTheMiddle) {
  ASSERT_NO_FATAL_FAILURE(StartOnBoard());
  session_->Click(kAutoX, kButtonsY);
  ASSERT_TRUE(session_->ShowsBoard(board_, AllLocked));
  session_->Click(kResetX, kButtonsY);
  ASSERT_TRUE(session_->ShowsBoard(board_, [](const BoardState& b) { return AllAt(b, kMiddle); }));
  for (int slider = 0; slider < kSliderCount; ++slider) {
    EXPECT_EQ(board_.markerX[static_cast<std::size_t>(slider)], session_->Expected().MarkerX(slider, kMiddle));
  }
  EndWithEscape();
}

TEST_F(RealProgram, MinusAndPlusZonesMoveTheirMarkerByExactly57Pixels) {
  struct ZoneClick {
    int x, y;
    int slider;  // 0 is the bottom row
    int step;
  };
  // Centres of two zones, then two corners: the pointer must land on the
  // exact pixel.
  const ZoneClick clicks[] = {
      {100, 663, 0, -1}, {940, 143, 4, +1}, {110, 415, 2, -1}, {930, 521, 1, +1}};
  ASSERT_NO_FATAL_FAILURE(StartOnBoard());
  for (const ZoneClick& click : clicks) {
    SCOPED_TRACE("zone at " + std::to_string(click.x) + ", " + std::to_string(click.y));
    const BoardState before = board_;
    auto wanted = before.values;
    wanted[static_cast<std::size_t>(click.slider)] += click.step;
    session_->Click(click.x, click.y);
    ASSERT_TRUE(session_->ShowsBoard(board_, [&](const BoardState& b) { return b.values == wanted; }));
    for (std::size_t k = 0; k < board_.markerX.size(); ++k) {
      const int moved = static_cast<int>(k) == click.slider ? 57 * click.step : 0;
      EXPECT_EQ(board_.markerX[k] - before.markerX[k], moved) << "marker " << k + 1;
    }
    EXPECT_EQ(board_.dice, before.dice);
  }
  EndWithEscape();
}

// Holds from 80 ms down to none: every click acts, once, and shows within
// 0.2 s of its release (two frames are usual; the bound leaves room for a
// busy machine). Clicks 150 ms apart all act.
TEST_F(RealProgram, EveryClickActsAndShowsWithinAFifthOfASecond) {
  ASSERT_NO_FATAL_FAILURE(StartOnBoard());
  ASSERT_NO_FATAL_FAILURE(testing::EveryHoldActs(*session_, board_, testing::kClickHoldsMs, milliseconds(200)));
  ASSERT_NO_FATAL_FAILURE(testing::QuickSuccessionActs(*session_, board_));
  EndWithEscape();
}

// At rest the program sleeps until input comes: on the title and on the board
// it wakes far less than once a second, against sixty times before, and the
// first clicks after the rest act at once.
TEST_F(RealProgram, AtRestItSleepsAndTheFirstClickAfterActsAtOnce) {
  constexpr auto kWatched = std::chrono::seconds(3);
  // What a frame loop would do in that time is 180; SDL's own timed work, a
  // focus change settling and the machine's doings leave some room.
  constexpr long kMostSleeps = 15;
  // Input settles within half a second; resting begins after that.
  constexpr auto kSettle = milliseconds(800);
  ASSERT_NO_FATAL_FAILURE(StartAtTitle());
  const pid_t pid = session_->Process().Pid();
  long before = testing::Sleeps(pid);
  std::this_thread::sleep_for(kWatched);
  EXPECT_LT(testing::Sleeps(pid) - before, kMostSleeps) << "on the title";

  ASSERT_NO_FATAL_FAILURE(LeaveTitle());
  std::this_thread::sleep_for(kSettle);
  before = testing::Sleeps(pid);
  std::this_thread::sleep_for(kWatched);
  EXPECT_LT(testing::Sleeps(pid) - before, kMostSleeps) << "on the board";

  constexpr int kFirstHolds[] = {0, 80};
  ASSERT_NO_FATAL_FAILURE(testing::EveryHoldActs(*session_, board_, kFirstHolds, milliseconds(200)));
  EndWithEscape();
}

// A window manager's close button sends WM_DELETE_WINDOW. The input sent after
// the request reaches the program after it, so once that input has acted the
// request has been taken in.
TEST_F(RealProgram, CloseRequestFromTheWindowManagerIsIgnored) {
  ASSERT_NO_FATAL_FAILURE(StartAtTitle());
  const unsigned long window = session_->Window();
  ASSERT_NE(window, 0u);

  session_->Client().RequestClose(window);
  ASSERT_NO_FATAL_FAILURE(LeaveTitle());

  session_->Client().RequestClose(window);
  session_->Click(100, 663);
  ASSERT_TRUE(session_->ShowsBoard(board_, [](const BoardState& b) { return b.values[0] == kMiddle - 1; }));
  EXPECT_TRUE(session_->Process().Running());
  EXPECT_EQ(session_->Window(), window);
  EndWithEscape();
}

TEST_F(RealProgram, EscapeEndsTheProcessWithStatusZeroWithinASecond) {
  ASSERT_NO_FATAL_FAILURE(StartOnBoard());
  session_->Key("Escape");
  // Timed from when the key has reached the X server.
  EXPECT_TRUE(session_->EndsWithin(kEscapeLimit, 0));
}

TEST_F(RealProgram, WithoutAnArtFolderItStillRunsAndEndsCleanly) {
  std::filesystem::remove_all(work_.Path() / "art");
  // Without pictures the markers cannot be seen: the board is the dice and
  // an empty order line on black.
  ASSERT_NO_FATAL_FAILURE(StartOnBoard());
  EndWithEscape();
  EXPECT_EQ(session_->Process().Err(), "");
}

// Without a screen the program says so in one line and fails, whichever way
// SDL is pointed.
TEST(ProgramWithoutDisplay, ExitsWithStatusOneAndOneLineOnStandardError) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> set;
  };
  int unused = 300;
  while (std::filesystem::exists(std::string("/tmp/.X11-unix/X").append(std::to_string(unused)))) ++unused;
  const std::string freeDisplay = std::string(":").append(std::to_string(unused));
  testing::TempFolder work;
  testing::CopyArt(TUGDICE_ART_DIR, work.Path());
  // A login session's runtime folder, with no compositor in it.
  testing::TempFolder runtime;
  const std::pair<std::string, std::string> session{"XDG_RUNTIME_DIR", runtime.Path().string()};
  const Case cases[] = {
      {"no DISPLAY, SDL's own choice", {}},
      {"no DISPLAY, SDL's own choice, in a login session", {session}},
      {"no DISPLAY, x11 driver", {{"SDL_VIDEODRIVER", "x11"}}},
      {"no compositor, wayland driver", {{"SDL_VIDEODRIVER", "wayland"}, session}},
      {"memory-only driver dummy", {{"SDL_VIDEODRIVER", "dummy"}}},
      {"memory-only driver offscreen", {{"SDL_VIDEODRIVER", "offscreen"}}},
      {"memory-only driver evdev", {{"SDL_VIDEODRIVER", "evdev"}}},
      {"no such driver", {{"SDL_VIDEODRIVER", "nonesuch"}}},
      {"DISPLAY with no server behind it", {{"DISPLAY", freeDisplay}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::Launch launch{
        {TUGDICE_PROGRAM_PATH}, work.Path(), c.set, {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR"}};
    if (c.set.count("DISPLAY") == 0) launch.unsetEnv.push_back("DISPLAY");
    std::string why;
    auto process = testing::ProgramProcess::Start(launch, why);
    ASSERT_NE(process, nullptr) << why;
    const auto ending = process->WaitForEnd(std::chrono::seconds(30));
    ASSERT_TRUE(ending.has_value()) << "still running";
    EXPECT_TRUE(ending->exited && ending->status == 1) << ending->Describe();
    const std::string err = process->Err();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_TRUE(err.ends_with('\n')) << err;
    EXPECT_NE(err.find("display"), std::string::npos) << err;
    EXPECT_EQ(process->Out(), "");
  }
}

}  // namespace
}  // namespace tug
