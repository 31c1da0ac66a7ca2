#pragma once
// Shared pieces of the flow tests: a scratch working folder (the program reads
// ./art relative to it), scripted whole-program runs and the random source's
// state after a given number of draws.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "model.hpp"
#include "platform.hpp"
#include "replay.hpp"

namespace tug::flowtest {

class InScratchFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "tug-flow-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    std::filesystem::current_path(folder_);
  }
  void TearDown() override {
    std::filesystem::current_path(home_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // Writes the bytes to a path below the scratch folder, making its folders.
  static void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  const std::filesystem::path& Folder() const { return folder_; }

 private:
  std::filesystem::path home_;
  std::filesystem::path folder_;
};

// Two runs of one script must not differ in anything the program reads or
// shows, nor in when they end.
inline void ExpectSameRun(const ReplayResult& expected, const ReplayResult& actual) {
  EXPECT_EQ(FormatReplayReport(expected), FormatReplayReport(actual));
  EXPECT_EQ(expected.exitStatus, actual.exitStatus);
  EXPECT_EQ(expected.closeRequests, actual.closeRequests);
  EXPECT_EQ(expected.endTime, actual.endTime);
  EXPECT_TRUE(expected.lastFrame == actual.lastFrame) << "the last frames differ";
}

// Runs the program on the steps of a replay script, resting after frames that
// show nothing new; and once more making every frame, which must come to the
// same run. The hook after every present is called in the resting run only.
inline ReplayResult RunScript(std::string_view script, const ReplayOptions& options = {}) {
  ParsedScript parsed = ParseScript(script);
  EXPECT_FALSE(parsed.error.has_value()) << parsed.error->line << ": " << parsed.error->message;
  ReplayOptions unhooked = options;
  unhooked.onPresent = nullptr;
  SetResting(false);
  const ReplayResult everyFrame = RunReplay(parsed.steps, unhooked);
  SetResting(true);
  ReplayResult rested = RunReplay(std::move(parsed.steps), options);
  ExpectSameRun(everyFrame, rested);
  return rested;
}

// Only the number of draws decides the random state: two per title frame, ten
// per RollDice, one per board frame.
inline std::int32_t StateAfterDraws(int draws) {
  RestoreModelStartValues();
  for (int i = 0; i < draws; ++i) static_cast<void>(RandomInt(1, 6));
  return randomState;
}

// Leaving the title in its third frame makes six draws, and the roll of the
// change-over ten more.
inline constexpr int kDrawsBeforeBoard = 2 * 3 + 10;

}  // namespace tug::flowtest
