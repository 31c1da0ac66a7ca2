// `cmake --install` into a scratch prefix, then the installed program started
// as a desktop launcher would start it, with the command of the entry's Exec,
// for a player whose home is a scratch folder too.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>

#include "desktop_entry.hpp"
#include "picture.hpp"
#include "player_folder.hpp"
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
TEST(Installed, RunsFromItsDesktopEntryInThePlayersOwnFolderFilledWithTheDefaultArt) {
  testing::TempFolder root;
  const std::string prefixName = "tug dice's 100% $prefix";
  const fs::path prefix = root.Path() / prefixName;
  const auto install = RunToEnd({{TUGDICE_CMAKE, "--install", TUGDICE_BUILD_DIR, "--prefix", prefixName}, root.Path(), {}, {}});
  ASSERT_TRUE(Succeeded(install)) << Output(install);

  EXPECT_EQ(access((prefix / "bin/tugdice").c_str(), X_OK), 0);
  testing::ExpectSameArt(prefix / "share/tugdice/art", TUGDICE_ART_DIR);
  for (const int size : kIconSizes) {
    const std::string square = std::to_string(size) + "x" + std::to_string(size);
    const auto icon = LoadPicture((prefix / "share/icons/hicolor" / square / "apps/tugdice.png").string());
    ASSERT_TRUE(icon.has_value()) << square;
    EXPECT_EQ(icon->width, size);
    EXPECT_EQ(icon->height, size);
  }

  EXPECT_EQ(testing::ReadWholeFile(prefix / "share/man/man6/tugdice.6"),
            testing::ReadWholeFile(fs::path(TUGDICE_SOURCE_DIR) / "desktop/tugdice.6"));

  const fs::path entryFile = prefix / "share/applications/tugdice.desktop";
  auto keys = DesktopEntryKeys(testing::ReadWholeFile(entryFile));
  EXPECT_EQ(keys["Type"], "Application");
  EXPECT_EQ(keys["Icon"], "tugdice");
  const testing::MenuEntry entry = testing::ReadMenuEntry(entryFile);
  const std::string launcher = (prefix / "libexec/tugdice/launch").string();
  ASSERT_EQ(entry.start, std::vector<std::string>{launcher});
  ASSERT_EQ(entry.edit, (std::vector<std::string>{launcher, "--edit"}));

  const fs::path home = root.Path() / "home";
  fs::create_directory(home);
  testing::PlaysFromThePlayersFolder({entry.start, root.Path(), {{"HOME", home.string()}}, {"XDG_DATA_HOME"}},
                                     prefix / "share/tugdice", home / ".local/share/tugdice");
}

// The entry's action Edit commands opens the player's list with xdg-open (a
// stand-in here that writes down what it was given), making and filling the
// player's folder first if need be; a list that is there already is kept.
TEST(Installed, EditCommandsOpensThePlayersListInTheirDataFolder) {
  testing::TempFolder root;
  const fs::path prefix = root.Path() / "prefix";
  const auto install = RunToEnd({{TUGDICE_CMAKE, "--install", TUGDICE_BUILD_DIR, "--prefix", prefix.string()}, root.Path(), {}, {}});
  ASSERT_TRUE(Succeeded(install)) << Output(install);
  const testing::MenuEntry entry = testing::ReadMenuEntry(prefix / "share/applications/tugdice.desktop");

  const fs::path bin = root.Path() / "bin";
  const fs::path opened = root.Path() / "opened";
  fs::create_directory(bin);
  std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s' \"$*\" > \"$OPENED\"\n";
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  const std::string path = bin.string() + ":" + std::getenv("PATH");

  const fs::path home = root.Path() / "home";
  struct Case {
    const char* name;
    std::optional<std::string> dataHome;  // XDG_DATA_HOME, or unset
    fs::path folder;                      // where the player's folder is then
    bool listThere;                       // whether the player has a list already
  };
  const Case cases[] = {
      {"unset", std::nullopt, home / ".local/share/tugdice", false},
      {"empty", "", home / ".local/share/tugdice", true},
      {"absolute", (root.Path() / "data").string(), root.Path() / "data/tugdice", false},
      {"relative, which is not to be used", "data", home / ".local/share/tugdice", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::Launch edit{entry.edit, root.Path(), {{"HOME", home.string()}, {"PATH", path}, {"OPENED", opened.string()}}, {}};
    if (c.dataHome) {
      edit.setEnv["XDG_DATA_HOME"] = *c.dataHome;
    } else {
      edit.unsetEnv.push_back("XDG_DATA_HOME");
    }
    ASSERT_EQ(fs::exists(c.folder / "art/list.txt"), c.listThere);
    if (c.listThere) std::ofstream(c.folder / "art/list.txt", std::ios::trunc) << testing::kPlayersList;
    const auto run = RunToEnd(edit);
    EXPECT_TRUE(Succeeded(run)) << Output(run);
    EXPECT_EQ(testing::ReadWholeFile(opened), (c.folder / "art/list.txt").string());
    EXPECT_EQ(testing::ReadWholeFile(c.folder / "art/list.txt"),
              c.listThere ? std::string(testing::kPlayersList) : testing::ReadWholeFile(fs::path(TUGDICE_ART_DIR) / "list.txt"));
    EXPECT_FALSE(fs::exists(c.folder / "art.new"));
  }
}

}  // namespace
}  // namespace tug
