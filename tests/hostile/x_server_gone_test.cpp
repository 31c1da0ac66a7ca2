// The X server goes away under the running program: on the title screen, on
// the board, and while a press holds the board in its wait for the release.
// The program must end at once with one line on standard error and a
// non-zero status, and leave its working folder as it was: no core dump (the
// core limit is raised for the program, so a crash would write one there)
// and nothing else.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "folder_snapshot.hpp"
#include "model.hpp"
#include "program_session.hpp"

namespace tug::hostile {
namespace {

constexpr std::chrono::milliseconds kEndLimit{5'000};
constexpr int kServerGoneStatus = 1;

// Lets a crashing child write a core file, as a user's shell may.
void AllowCoreFiles() {
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_CORE, &limit), 0);
  limit.rlim_cur = limit.rlim_max;
  ASSERT_EQ(::setrlimit(RLIMIT_CORE, &limit), 0);
}

enum class Moment { Title, Board, HoldingRoll };

struct GoneCase {
  const char* name;
  Moment moment;
};

constexpr GoneCase kCases[] = {
    {"OnTheTitle", Moment::Title},
    {"OnTheBoard", Moment::Board},
    {"WhileAPressHoldsTheBoard", Moment::HoldingRoll},
};

class XServerGoneTest : public ::testing::TestWithParam<GoneCase> {};

void ReachMoment(testing::ProgramSession& session, Moment moment) {
  if (moment == Moment::Title) return;
  testing::BoardState board;
  ASSERT_TRUE(session.LeaveTitle(board));
  if (moment == Moment::Board) return;
  ASSERT_TRUE(testing::Run({"xdotool", "mousemove", std::to_string(testing::kRollX),
                            std::to_string(testing::kButtonsY)}));
  ASSERT_TRUE(testing::Run({"xdotool", "mousedown", "1"}));
  // The press is seen by the next frame; then nothing is presented until the
  // release, which never comes.
  std::this_thread::sleep_for(testing::SessionTiming{}.hold);
}

TEST_P(XServerGoneTest, EndsAtOnceWithOneLineAndLeavesNothingBehind) {
  AllowCoreFiles();
  testing::TempFolder work;
  testing::CopyArt(TUGDICE_ART_DIR, work.Path());
  const FolderSnapshot before = TakeSnapshot(work.Path());
  testing::ProgramSession session(testing::Launch{{TUGDICE_PROGRAM_PATH}, work.Path(), {}, {}}, work.Path());
  ASSERT_TRUE(session.StartAtTitle());
  ReachMoment(session, GetParam().moment);
  ASSERT_TRUE(session.Process().Running());

  session.EndServer();
  EXPECT_TRUE(session.EndsWithin(kEndLimit, kServerGoneStatus));
  const std::string err = session.Process().Err();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_TRUE(err.starts_with("tugdice: ")) << err;
  EXPECT_EQ(session.Process().Out(), "");
  ExpectSameFolder(before, TakeSnapshot(work.Path()));
}

INSTANTIATE_TEST_SUITE_P(Moments, XServerGoneTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tug::hostile
