#pragma once
// The menu entry on Linux and the player's own folder that its launcher
// keeps: made and filled with a copy of the default art on the first start,
// the player's own from then on.
#include <filesystem>
#include <string>
#include <vector>

#include "program_process.hpp"

namespace tug::testing {

// The installed desktop entry's two commands, as a launcher splits them.
struct MenuEntry {
  std::vector<std::string> start;  // the entry's Exec
  std::vector<std::string> edit;   // the Exec of its action Edit commands
};
// Reads the entry at `file`, checks that it validates and that its action is
// named Edit commands; failures are added to the current test.
MenuEntry ReadMenuEntry(const std::filesystem::path& file);

// Starts tugdice twice with `start` (the entry's command in some environment):
// the first start fills `playerFolder` with a copy of the art of
// `dataFolder` and shows the default commands; then the player's own list is
// written there, and the next start shows those. Failures are added to the
// current test.
void PlaysFromThePlayersFolder(const Launch& start, const std::filesystem::path& dataFolder,
                               const std::filesystem::path& playerFolder);

// The player's own commands, unlike the defaults.
inline constexpr const char* kPlayersList =
    "Go round the hill\nDig in\nRaid the camp\nWait for night\nFeint left\n"
    "Feint right\nCall the reserve\nBurn the bridge\nSend riders\nHold the ford\n";

}  // namespace tug::testing
