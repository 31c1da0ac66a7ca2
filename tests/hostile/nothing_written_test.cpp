// The program writes nothing: a whole run through the title, rolls, Auto and
// Escape, with art/ made read-only, leaves its working folder exactly as it
// found it, every byte and every entry.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "child_run.hpp"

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

struct Entry {
  fs::file_type type;
  fs::perms perms;
  std::string bytes;  // a regular file's contents
  friend bool operator==(const Entry&, const Entry&) = default;
};
using Snapshot = std::map<std::string, Entry>;

Snapshot Take(const fs::path& root) {
  Snapshot snapshot;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const fs::file_status status = entry.symlink_status();
    snapshot[fs::relative(entry.path(), root).string()] = {
        status.type(), status.permissions(),
        status.type() == fs::file_type::regular ? ReadFileBytes(entry.path()) : std::string()};
  }
  return snapshot;
}

class NothingWrittenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tug-readonly-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::create_directories(Work());
    fs::create_directories(Out());
    fs::copy(TUGDICE_ART_DIR, Work() / "art", fs::copy_options::recursive);
    for (const auto& entry : fs::directory_iterator(Work() / "art")) {
      fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
    fs::permissions(Work() / "art", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(Work() / "art", fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root_, ignored);
  }

  fs::path Work() const { return root_ / "work"; }
  fs::path Out() const { return root_ / "out"; }

 private:
  fs::path root_;
};

TEST_F(NothingWrittenTest, WholeRunLeavesTheWorkingFolderAsItWas) {
  const Snapshot before = Take(Work());
  ASSERT_EQ(before.count("art/list.txt"), 1u);
  const ChildRun run = RunReplayChild(Request(Work(), Out(), kTitleRollsAutoEscape));
  EXPECT_FALSE(run.killedForTime);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The run really went through: it ended by Escape with the order of Auto.
  EXPECT_NE(run.out.find("ended: escape\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("order: A.I. Output = ''\n"), std::string::npos) << run.out;
  const Snapshot after = Take(Work());
  EXPECT_EQ(after.size(), before.size()) << "entries appeared or vanished";
  for (const auto& [name, entry] : before) {
    const auto found = after.find(name);
    ASSERT_NE(found, after.end()) << name << " vanished";
    EXPECT_TRUE(found->second == entry) << name << " changed";
  }
  for (const auto& [name, entry] : after) EXPECT_EQ(before.count(name), 1u) << name << " appeared";
}

}  // namespace
}  // namespace tug::hostile
