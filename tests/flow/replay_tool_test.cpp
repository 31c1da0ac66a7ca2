// tugdice-replay run as a process, in a scratch folder as its working folder.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "flow_support.hpp"
#include "picture.hpp"
#include "replay.hpp"

namespace tug {
namespace {

using flowtest::InScratchFolder;

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

// A file that cannot be opened gives an empty string. Binary mode keeps carriage returns and other
// bytes as they were written.
std::string ReadAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The arguments are the test's own words, free of shell quoting.
ToolRun RunTool(const std::string& arguments) {
  // The quotes keep a path with spaces in one piece, while the arguments stay bare so that the
  // shell splits them into words. Each redirect empties its file first, so a second run in the
  // same test does not read output left by the one before.
  const std::string command =
      std::string("'") + TUGDICE_REPLAY_PATH + "' " + arguments + " >tool.out 2>tool.err";
  const int raw = std::system(command.c_str());
  ToolRun run;
  // std::system returns a wait status rather than an exit code, so it is unpacked here; anything
  // but a normal exit becomes -1.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = ReadAll("tool.out");
  run.err = ReadAll("tool.err");
  return run;
}

using ReplayToolTest = InScratchFolder;

TEST_F(ReplayToolTest, ReportsTheRunReadingArtFromItsWorkingFolder) {
  WriteFile("art/list.txt", "Hold\n");
  WriteFile("auto.txt",
            "# leave the title in its third frame, then click Auto\n"
            "frames 2\nkey enter\nmove 680 750\n\nframes 1\ndown 1\nwait 100\nup 1\n"
            "frames 1\nkey escape\n");
  const ToolRun run = RunTool("auto.txt");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // Replays the same script inside the test process, in the same folder and so with the same
  // command list, as the reference for the tool's report.
  const ReplayResult same = flowtest::RunScript(ReadAll("auto.txt"));
  EXPECT_EQ(run.out, FormatReplayReport(same));
  // Fixed text is checked as well, since the comparison above would pass if both runs went wrong
  // in the same way.
  EXPECT_NE(run.out.find("ended: escape\ntitle-frames: 2\nboard-frames: 2\n"), std::string::npos)
      << run.out;
  // The list has a single command, so all five in the line are Hold whatever the dice give.
  EXPECT_NE(run.out.find("\norder: A.I. Output = 'Hold and Hold and Hold and Hold and Hold'\n"),
            std::string::npos)
      << run.out;
}

TEST_F(ReplayToolTest, ReportOfARunThatNeverLeavesTheTitle) {
  WriteFile("idle.txt", "frames 1\n");
  const ToolRun run = RunTool("idle.txt");
  EXPECT_EQ(run.status, 0);
  // The run presents one frame more than the script waits for, so frames 1 gives two title frames.
  // At two draws each, that makes the 4 draws behind random-state.
  EXPECT_EQ(run.out,
            "ended: script\n"
            "title-frames: 2\n"
            "board-frames: 0\n"
            "random-state: " + std::to_string(flowtest::StateAfterDraws(4)) + "\n"
            "sliders: 7 7 7 7 7\n"
            "dice: 6 6 6 6 6 6 6 6 6 6\n"
            "order: \n");
}

// The order line is reported with its bytes as they are.
TEST_F(ReplayToolTest, OrderKeepsBytesThatAreNotDrawn) {
  // The bytes C3 A9 are one accented letter in UTF-8, and a tab follows them.
  WriteFile("art/list.txt", "caf\xC3\xA9\t!\n");
  WriteFile("auto.txt", "frames 2\nkey enter\nmove 680 750\nframes 1\ndown 1\nwait 1\nup 1\nframes 1\n");
  const ToolRun run = RunTool("auto.txt");
  EXPECT_NE(run.out.find("order: A.I. Output = 'caf\xC3\xA9\t! and "), std::string::npos) << run.out;
}

TEST_F(ReplayToolTest, PngHoldsTheLastPresentedFrame) {
  WriteFile("board.txt", "frames 2\nkey enter\nframes 2\n");
  const ToolRun run = RunTool("board.txt --png shot.png");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::optional<Picture> shot = LoadPicture("shot.png");
  ASSERT_TRUE(shot.has_value());
  EXPECT_EQ(shot->width, kScreenWidth);
  EXPECT_EQ(shot->height, kScreenHeight);
  const ReplayResult same = flowtest::RunScript(ReadAll("board.txt"));
  // Equal sizes keep the loop below inside both arrays.
  ASSERT_EQ(shot->argb.size(), same.lastFrame.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < same.lastFrame.size(); ++i) {
    // The loaded picture carries alpha in its top byte and the frame has zero there, so alpha is
    // masked off before comparing.
    if ((shot->argb[i] & 0xFFFFFFu) != same.lastFrame[i]) ++differing;
  }
  EXPECT_EQ(differing, 0u);
}

struct MalformedCase {
  const char* script;
  const char* where;  // what the message must hold
};

const MalformedCase kMalformed[] = {
    {"frames 2\nkey enter\njump 3\n", "bad.txt:3:"},
    {"# comment\n\nwait\n", "bad.txt:3:"},
    {"down 4\n", "bad.txt:1:"},
    {"frames 1\r\nmove 1\r\n", "bad.txt:2:"},
};

// Nothing runs: no report, no picture.
TEST_F(ReplayToolTest, MalformedStepStopsBeforeAnythingRuns) {
  for (const MalformedCase& c : kMalformed) {
    SCOPED_TRACE(c.script);
    WriteFile("bad.txt", c.script);
    const ToolRun run = RunTool("bad.txt --png never.png");
    EXPECT_EQ(run.status, 2);
    // The first script has two good steps before jump, and even those must leave no output.
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.where), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists("never.png"));
  }
}

TEST_F(ReplayToolTest, WrongArgumentsGiveUsage) {
  // This file exists, so the rows that name it must fail for their arguments alone; missing.txt is
  // not written.
  WriteFile("ok.txt", "");
  const char* wrong[] = {"", "ok.txt ok.txt", "ok.txt --png", "--png x.png", "ok.txt --frames 3",
                         "missing.txt"};
  for (const char* arguments : wrong) {
    SCOPED_TRACE(arguments);
    const ToolRun run = RunTool(arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(run.err.empty());
  }
  // The help is the parser's own description of the format.
  EXPECT_NE(RunTool("").err.find(kScriptFormat), std::string::npos);
}

}  // namespace
}  // namespace tug
