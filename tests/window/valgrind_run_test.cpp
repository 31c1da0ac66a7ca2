// One whole run of the real program under valgrind: the title screen, a few
// rolls, an automatic roll and Escape, with no invalid read or write and no
// definite leak. Third-party leaks are suppressed by valgrind.supp.
#include <gtest/gtest.h>

#include "program_session.hpp"

namespace tug {
namespace {

using namespace std::chrono_literals;
using testing::BoardState;

TEST(UnderValgrind, RollsAndAutoShowNoMemoryErrorAndNoDefiniteLeak) {
  testing::TempFolder work;
  testing::CopyArt(TUGDICE_ART_DIR, work.Path());
  testing::TempFolder logs;
  // One log per process: the program's own is named after its pid.
  const std::filesystem::path logPattern = logs.Path() / "valgrind.%p.log";
  const testing::Launch launch{{TUGDICE_VALGRIND, "--error-exitcode=1", "--leak-check=full",
                                "--errors-for-leak-kinds=definite", "--suppressions=" TUGDICE_VALGRIND_SUPPRESSIONS,
                                "--log-file=" + logPattern.string(), TUGDICE_PROGRAM_PATH},
                               work.Path(),
                               {},
                               {}};
  // Everything runs tens of times slower: a frame can take a good part of a
  // second, and a press must outlast one.
  testing::ProgramSession session(launch, work.Path(), {.hold = 1500ms, .patience = 300s, .settle = 3s});
  const auto allLogs = [&] {
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(logs.Path())) text += testing::ReadWholeFile(entry);
    return text;
  };
  ASSERT_TRUE(session.StartAtTitle()) << allLogs();
  BoardState board;
  ASSERT_TRUE(session.LeaveTitle(board));
  for (int roll = 1; roll <= 3; ++roll) {
    SCOPED_TRACE("roll " + std::to_string(roll));
    const BoardState before = board;
    session.Click(testing::kRollX, testing::kButtonsY);
    ASSERT_TRUE(session.ShowsBoard(board, [&](const BoardState& b) { return b.dice != before.dice; }));
  }
  session.Click(testing::kAutoX, testing::kButtonsY);
  ASSERT_TRUE(session.ShowsBoard(board, testing::AllLocked));
  session.Key("Escape");
  EXPECT_TRUE(session.EndsWithin(120s, 0)) << allLogs();
  const std::string ownLog =
      testing::ReadWholeFile(logs.Path() / ("valgrind." + std::to_string(session.Process().Pid()) + ".log"));
  EXPECT_NE(ownLog.find("ERROR SUMMARY: 0 errors"), std::string::npos) << allLogs();
}

}  // namespace
}  // namespace tug
