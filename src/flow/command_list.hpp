#pragma once
// The ten commands, read once from the command list file.
#include <array>
#include <cstdint>
#include <string>

namespace tug {

inline constexpr int kCommandCount = 10;
inline constexpr const char* kCommandListPath = ".\\art\\list.txt";

// commandList[0] is command 1 (left end of slider 5) ... commandList[9] is
// command 10 (right end of slider 1).
extern std::array<std::string, kCommandCount> commandList;
extern std::string lastLine;
extern std::int32_t lineCount;

void ReadCommandList();
// Empty commands, lastLine "0", lineCount 0: as a fresh program has them.
void RestoreCommandListStartValues();

}  // namespace tug
