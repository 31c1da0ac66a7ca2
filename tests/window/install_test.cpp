// `cmake --install` into a scratch prefix, then the installed program started
// as a desktop launcher would start it: the command of the entry's Exec in the
// folder of its Path.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>

#include "desktop_entry.hpp"
#include "picture.hpp"
#include "program_session.hpp"

namespace tug {
namespace {

namespace fs = std::filesystem;
using testing::DesktopEntryKeys;
using testing::ExecArguments;
using testing::Output;
using testing::RunToEnd;
using testing::Succeeded;
using testing::Unescaped;

constexpr std::array<const char*, 4> kArtFiles{"blank.PNG", "draw.PNG", "arrow.PNG", "list.txt"};
constexpr std::array<int, 3> kIconSizes{48, 128, 256};

TEST(ExecArguments, ReadsQuotedAndEscapedArgumentsAsALauncherDoes) {
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"/usr/bin/tugdice", {"/usr/bin/tugdice"}},
      {R"("/opt/my games/tugdice" --x)", {"/opt/my games/tugdice", "--x"}},
      {R"("/a/\\$b\\\\c\\"d/100%% e")", {R"(/a/$b\c"d/100% e)"}},
  };
  for (const auto& [exec, arguments] : cases) EXPECT_EQ(ExecArguments(exec), arguments) << exec;
}

// The prefix is given relative to the folder the install runs in, and holds
// characters that a desktop entry must quote or escape.
TEST(Installed, RunsFromItsDesktopEntryInItsDataFolderWithTheDefaultArt) {
  testing::TempFolder root;
  const std::string prefixName = "tug dice's 100% $prefix";
  const fs::path prefix = root.Path() / prefixName;
  const auto install = RunToEnd({{TUGDICE_CMAKE, "--install", TUGDICE_BUILD_DIR, "--prefix", prefixName}, root.Path(), {}, {}});
  ASSERT_TRUE(Succeeded(install)) << Output(install);

  EXPECT_EQ(access((prefix / "bin/tugdice").c_str(), X_OK), 0);
  for (const char* file : kArtFiles) {
    EXPECT_EQ(testing::ReadWholeFile(prefix / "share/tugdice/art" / file),
              testing::ReadWholeFile(fs::path(TUGDICE_ART_DIR) / file))
        << file;
  }
  for (const int size : kIconSizes) {
    const std::string square = std::to_string(size) + "x" + std::to_string(size);
    const auto icon = LoadPicture((prefix / "share/icons/hicolor" / square / "apps/tugdice.png").string());
    ASSERT_TRUE(icon.has_value()) << square;
    EXPECT_EQ(icon->width, size);
    EXPECT_EQ(icon->height, size);
  }

  const fs::path entryFile = prefix / "share/applications/tugdice.desktop";
  const auto validation = RunToEnd({{"desktop-file-validate", entryFile.string()}, root.Path(), {}, {}});
  EXPECT_TRUE(Succeeded(validation) && validation->output.empty()) << Output(validation);
  auto keys = DesktopEntryKeys(testing::ReadWholeFile(entryFile));
  EXPECT_EQ(keys["Type"], "Application");
  EXPECT_EQ(keys["Icon"], "tugdice");
  const std::vector<std::string> command = ExecArguments(keys["Exec"]);
  const fs::path folder = Unescaped(keys["Path"]);
  ASSERT_EQ(command, std::vector<std::string>{(prefix / "bin/tugdice").string()}) << keys["Exec"];
  ASSERT_EQ(folder, prefix / "share/tugdice") << keys["Path"];

  testing::TitleBoardEscape({command, folder, {}, {}}, folder);
}

}  // namespace
}  // namespace tug
