// The program writes nothing: a whole run through the title, rolls, Auto and
// Escape, with art/ made read-only, leaves its working folder exactly as it
// found it, every byte and every entry.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "child_run.hpp"
#include "folder_snapshot.hpp"

namespace tug::hostile {
namespace {

namespace fs = std::filesystem;

// Title left in its third frame; Roll (x 434..602) twice, Auto (x 621..751)
// once, all at y 750; Escape on the board.
constexpr const char* kTitleRollsAutoEscape =
    "frames 2\nkey enter\nframes 1\n"
    "move 518 750\ndown 1\nwait 20\nup 1\nframes 1\n"
    "down 1\nwait 20\nup 1\nframes 1\n"
    "move 680 750\ndown 1\nwait 20\nup 1\nframes 2\n"
    "key escape\n";

class NothingWrittenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tug-readonly-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::create_directories(Work());
    fs::create_directories(Out());
    fs::copy(TUGDICE_ART_DIR, Work() / "art", fs::copy_options::recursive);
    MakeReadOnly(Work() / "art");
  }
  void TearDown() override {
    MakeWritableAgain(Work() / "art");
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  fs::path Work() const { return root_ / "work"; }
  fs::path Out() const { return root_ / "out"; }

 private:
  fs::path root_;
};

TEST_F(NothingWrittenTest, WholeRunLeavesTheWorkingFolderAsItWas) {
  const FolderSnapshot before = TakeSnapshot(Work());
  ASSERT_EQ(before.count("art/list.txt"), 1u);
  const ChildRun run = RunReplayChild(Request(Work(), Out(), kTitleRollsAutoEscape));
  EXPECT_FALSE(run.killedForTime);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The run really went through: it ended by Escape with the order of Auto.
  EXPECT_NE(run.out.find("ended: escape\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("order: A.I. Output = ''\n"), std::string::npos) << run.out;
  ExpectSameFolder(before, TakeSnapshot(Work()));
}

}  // namespace
}  // namespace tug::hostile
