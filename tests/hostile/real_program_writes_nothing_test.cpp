// The real program on a private X server writes nothing either: title, two
// rolls, Auto and Escape, with art/ read-only, leave its working folder as it
// was, every byte and every entry.
#include <gtest/gtest.h>

#include <chrono>

#include "folder_snapshot.hpp"
#include "model.hpp"
#include "program_session.hpp"

namespace tug::hostile {
namespace {

constexpr std::chrono::milliseconds kEndLimit{10'000};

// Makes a folder read-only for as long as it lives.
class ReadOnlyWhileAlive {
 public:
  explicit ReadOnlyWhileAlive(std::filesystem::path folder) : folder_(std::move(folder)) { MakeReadOnly(folder_); }
  ~ReadOnlyWhileAlive() { MakeWritableAgain(folder_); }
  ReadOnlyWhileAlive(const ReadOnlyWhileAlive&) = delete;
  ReadOnlyWhileAlive& operator=(const ReadOnlyWhileAlive&) = delete;

 private:
  std::filesystem::path folder_;
};

TEST(RealProgramWritesNothing, TitleRollsAutoAndEscapeLeaveTheFolderAsItWas) {
  testing::TempFolder work;
  testing::CopyArt(TUGDICE_ART_DIR, work.Path());
  const ReadOnlyWhileAlive readOnly(work.Path() / "art");
  const FolderSnapshot before = TakeSnapshot(work.Path());
  ASSERT_EQ(before.count("art/list.txt"), 1u);
  {
    testing::ProgramSession session(testing::Launch{{TUGDICE_PROGRAM_PATH}, work.Path(), {}, {}}, work.Path());
    ASSERT_TRUE(session.StartAtTitle());
    session.Key("Return");
    testing::BoardState board;
    ASSERT_TRUE(session.ShowsBoard(board, [](const testing::BoardState& b) { return testing::AllAt(b, kMiddle); }));
    session.Click(testing::kRollX, testing::kButtonsY);
    session.Click(testing::kRollX, testing::kButtonsY);
    session.Click(testing::kAutoX, testing::kButtonsY);
    // Auto has run once every slider is locked.
    EXPECT_TRUE(session.ShowsBoard(board, testing::AllLocked));
    session.Key("Escape");
    EXPECT_TRUE(session.EndsWithin(kEndLimit, 0));
  }
  ExpectSameFolder(before, TakeSnapshot(work.Path()));
}

}  // namespace
}  // namespace tug::hostile
