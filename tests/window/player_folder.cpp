/*
 * Validates an installed menu entry and splits its two commands into arguments, and checks over
 * two starts that the player's folder is filled first and left as the player changed it
 * afterwards.
 */
#include "player_folder.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "desktop_entry.hpp"
#include "program_session.hpp"

namespace tug::testing {

namespace fs = std::filesystem;

MenuEntry ReadMenuEntry(const fs::path& file) {
  const auto validation = RunToEnd({{"desktop-file-validate", file.string()}, "/", {}, {}});
  // The output must be empty too, so a warning that leaves the exit status at 0 still fails the
  // test.
  EXPECT_TRUE(Succeeded(validation) && validation->output.empty()) << Output(validation);
  const std::string text = ReadWholeFile(file);
  auto keys = DesktopEntryKeys(text);
  auto action = DesktopEntryKeys(text, "Desktop Action edit-commands");
  EXPECT_EQ(keys["Actions"], "edit-commands;");
  EXPECT_EQ(action["Name"], "Edit commands");
  return {ExecArguments(keys["Exec"]), ExecArguments(action["Exec"])};
}

void PlaysFromThePlayersFolder(const Launch& start, const fs::path& dataFolder, const fs::path& playerFolder) {
  // Were the folder there already, the first start would not show that it gets made.
  ASSERT_FALSE(fs::exists(playerFolder));
  {
    SCOPED_TRACE("first start");
    TitleBoardEscape(start, dataFolder);
  }
  ExpectSameArt(playerFolder / "art", dataFolder / "art");
  std::ofstream(playerFolder / "art/list.txt", std::ios::binary | std::ios::trunc) << kPlayersList;
  {
    SCOPED_TRACE("start after the player changed the list");
    TitleBoardEscape(start, playerFolder);
  }
  EXPECT_EQ(ReadWholeFile(playerFolder / "art/list.txt"), kPlayersList);
}

}  // namespace tug::testing
