// Hours of play without growth: the whole program run for an hour of virtual
// time as a child process, left idle on the board or clicked steadily on
// every button and zone, its peak memory set beside a run of one minute.
#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <filesystem>
#include <string>

#include "child_run.hpp"
#include "replay.hpp"
#include "sandbox.hpp"
#include "virtual_backend.hpp"

namespace tug::hostile {
namespace {

namespace fs = std::filesystem;

constexpr long kFramesPerMinute = 60 * 60;
constexpr long kFramesPerHour = 60 * kFramesPerMinute;
constexpr long kIdleGrowthKb = 512;
// How long the child may take for an hour of virtual time.
constexpr std::chrono::seconds kHourLimit{3600};

constexpr const char* kLeaveTitle = "frames 2\nkey enter\n";

// A point inside each button and each minus and plus zone, bottom row first.
constexpr std::array<std::array<int, 2>, 13> kTargets = {{
    {518, 748}, {686, 748}, {372, 748},
    {100, 663}, {940, 663}, {100, 533}, {940, 533}, {100, 403},
    {940, 403}, {100, 273}, {940, 273}, {100, 143}, {940, 143},
}};

// Left on the board for `frames` frames, then Escape.
std::string IdleScript(long frames) {
  std::string script = kLeaveTitle;
  for (; frames > 0; frames -= kMaxScriptFrames) {
    script += "frames " + std::to_string(std::min<long>(frames, kMaxScriptFrames)) + "\n";
  }
  return script + "key escape\n";
}

// A click every second frame, held for a millisecond, going round every
// button and zone, for about `frames` frames; then Escape.
constexpr long kFramesPerClick = 2;
std::string ClickingScript(long frames) {
  std::string script = kLeaveTitle;
  for (long click = 0; click < frames / kFramesPerClick; ++click) {
    const auto& [x, y] = kTargets[static_cast<std::size_t>(click) % kTargets.size()];
    script += "move " + std::to_string(x) + " " + std::to_string(y) + "\ndown 1\nwait 1\nup 1\nframes " +
              std::to_string(kFramesPerClick) + "\n";
  }
  return script + "key escape\n";
}

ChildRun RunFor(const Sandbox& box, const std::string& script, const fs::path& replay = {}) {
  ReplayRequest request = Request(box.Work(), box.Out(), script);
  request.replay = replay;
  request.timeLimit = kHourLimit;
  return RunReplayChild(request);
}

void ExpectEndedByEscape(const ChildRun& run) {
  EXPECT_TRUE(run.exited && run.status == 0) << "status " << run.status << (run.killedForTime ? ", killed for time" : "")
                                             << "\n" << run.err;
  EXPECT_NE(run.out.find("ended: escape\n"), std::string::npos) << run.out;
}

TEST(LongPlay, AnIdleHourPeaksWithinHalfAMegabyteOfAnIdleMinute) {
  const Sandbox box;
  const ChildRun minute = RunFor(box, IdleScript(kFramesPerMinute));
  const ChildRun hour = RunFor(box, IdleScript(kFramesPerHour));
  ExpectEndedByEscape(minute);
  ExpectEndedByEscape(hour);
  EXPECT_NE(hour.out.find("board-frames: " + std::to_string(kFramesPerHour) + "\n"), std::string::npos)
      << hour.out;
  EXPECT_LE(hour.peakRssKb, minute.peakRssKb + kIdleGrowthKb);
  std::cout << "idle peak: " << minute.peakRssKb << " kB for a minute, " << hour.peakRssKb << " kB for an hour\n";
}

// Run under LeakSanitizer, which ends the process with a non-zero status on
// a leak. The hour's script is sixty times the minute's, and the replay tool
// holds all of it: the text (read through a string stream, so up to three
// copies while it is read) and the parsed steps (a vector that may hold twice
// their number). Nothing else may grow.
TEST(LongPlay, AClickingHourLeaksNothingAndGrowsOnlyByItsScript) {
  const Sandbox box;
  const std::string minuteScript = ClickingScript(kFramesPerMinute);
  const std::string hourScript = ClickingScript(kFramesPerHour);
  const ChildRun minute = RunFor(box, minuteScript, TUGDICE_LSAN_REPLAY_PATH);
  const ChildRun hour = RunFor(box, hourScript, TUGDICE_LSAN_REPLAY_PATH);
  ExpectEndedByEscape(minute);
  ExpectEndedByEscape(hour);
  EXPECT_EQ(hour.err, "");

  const long steps = static_cast<long>(ParseScript(hourScript).steps.size());
  const long scriptKb = static_cast<long>(3 * hourScript.size() + 2 * steps * sizeof(Step)) / 1024;
  const long growthKb = hour.peakRssKb - minute.peakRssKb;
  EXPECT_LE(growthKb, scriptKb + kIdleGrowthKb);
  std::cout << "clicking peak: " << minute.peakRssKb << " kB for a minute, " << hour.peakRssKb
            << " kB for an hour (" << hourScript.size() / 1024 << " kB of script, " << steps
            << " steps; room for the script " << scriptKb << " kB)\n";
}

}  // namespace
}  // namespace tug::hostile
