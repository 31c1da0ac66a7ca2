#include "command_list.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow_support.hpp"
#include "program.hpp"

namespace tug {
namespace {

using flowtest::InScratchFolder;

std::string Lines(int first, int last, const char* ending) {
  std::string bytes;
  for (int k = first; k <= last; ++k) bytes += "line " + std::to_string(k) + ending;
  return bytes;
}

struct ListCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> leading;  // the first commands, one per entry
  std::string rest;                  // every command after them
  std::string lastLine;
};

std::vector<ListCase> ListCases() {
  const std::string longLine(5000, 'x');
  std::vector<std::string> tenLines;
  for (int k = 1; k <= 10; ++k) tenLines.push_back("line " + std::to_string(k));
  return {
      {"ShortFileRepeatsItsLastLine", "Attack\nDefend\nMove\n", {"Attack", "Defend"}, "Move", "Move"},
      {"OneLineWithoutLineFeed", "Hold", {}, "Hold", "Hold"},
      {"ZeroBytesGiveTheStartValue", "", {}, "0", "0"},
      {"SingleLineFeedGivesEmptyCommands", "\n", {}, "", ""},
      {"EmptySecondLineIsTheLastLineRead", "A\n\n", {"A"}, "", ""},
      {"BareLineFeeds", Lines(1, 10, "\n"), tenLines, "", "line 10"},
      {"CarriageReturnLineFeeds", Lines(1, 10, "\r\n"), tenLines, "", "line 10"},
      {"LoneCarriageReturnsRunLinesTogether", "One\rTwo\rThree\r", {}, "OneTwoThree", "OneTwoThree"},
      {"ZeroByteSplitsALine", std::string("Left\0Right\n", 11), {"Left"}, "Right", "Right"},
      {"LinesAfterTheTenthAreNotUsed", Lines(1, 12, "\n"), tenLines, "", "line 11"},
      {"LongLineStaysWhole", longLine + "\nend\n", {longLine}, "end", "end"},
      {"Utf8BytesAreOneCharacterEach", "caf\xC3\xA9\n", {}, "caf\xC3\xA9", "caf\xC3\xA9"},
      {"ByteOrderMarkStaysAtTheStart", "\xEF\xBB\xBFGo\n", {}, "\xEF\xBB\xBFGo", "\xEF\xBB\xBFGo"},
  };
}

class ReadCommandListTest : public InScratchFolder {
 protected:
  void SetUp() override {
    InScratchFolder::SetUp();
    RestoreProgramStartValues();
  }
};

TEST_F(ReadCommandListTest, FileBytesToTenCommands) {
  for (const ListCase& c : ListCases()) {
    SCOPED_TRACE(c.name);
    RestoreProgramStartValues();
    WriteFile("art/list.txt", c.bytes);
    ReadCommandList();
    for (int k = 0; k < kCommandCount; ++k) {
      const std::size_t at = static_cast<std::size_t>(k);
      const std::string& expected = at < c.leading.size() ? c.leading[at] : c.rest;
      EXPECT_EQ(commandList[at], expected) << "command " << k + 1;
    }
    EXPECT_EQ(lastLine, c.lastLine);
    EXPECT_EQ(lineCount, 11);
  }
}

TEST_F(ReadCommandListTest, NoFileLeavesEverythingAtItsStartValue) {
  for (const bool artFolderExists : {false, true}) {
    SCOPED_TRACE(artFolderExists ? "empty art folder" : "no art folder");
    if (artFolderExists) std::filesystem::create_directory("art");
    ReadCommandList();
    for (const std::string& command : commandList) EXPECT_EQ(command, "");
    EXPECT_EQ(lastLine, "0");
    EXPECT_EQ(lineCount, 0);
  }
}

TEST_F(ReadCommandListTest, AFolderNamedLikeTheFileIsNoFile) {
  std::filesystem::create_directories("art/list.txt");
  ReadCommandList();
  for (const std::string& command : commandList) EXPECT_EQ(command, "");
  EXPECT_EQ(lineCount, 0);
}

}  // namespace
}  // namespace tug
