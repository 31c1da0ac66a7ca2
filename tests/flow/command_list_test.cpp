/*
 * Checks how ReadCommandList turns the bytes of art/list.txt into the global commandList, lastLine
 * and lineCount. The expected results come from a tab-separated table outside the scratch folder,
 * which TableCases parses and ListCases extends with one long case. Because the results are
 * globals, the fixture restores their start values before each test, and the table test does so
 * again before each case.
 */
#include "command_list.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "flow_support.hpp"
#include "program.hpp"

namespace tug {
namespace {

using flowtest::InScratchFolder;

// One case of tests/cases/command-lines.txt, the table of how a list's bytes
// become the ten commands that the page's tests read too.
struct ListCase {
  std::string name;
  std::string bytes;
  std::vector<std::string> commands;  // all ten
  std::string lastLine;
};

// The table's escapes: \n \r \t \0 \\ and \xHH.
std::string Unescaped(const std::string& field) {
  static const std::map<char, char> kEscapes = {{'n', '\n'}, {'r', '\r'}, {'t', '\t'}, {'0', '\0'}, {'\\', '\\'}};
  std::string bytes;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // A backslash that ends the field has nothing to escape and is kept as it is.
    if (field[i] != '\\' || i + 1 == field.size()) {
      bytes += field[i];
    } else if (field[i + 1] == 'x' && i + 3 < field.size()) {
      // Takes exactly two hex digits, so \x41 becomes the byte 65. Adding 3 here and 1 in the loop
      // header steps over all four characters.
      bytes += static_cast<char>(std::stoi(field.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      // An escape outside the map makes at() throw, so a mistyped table stops the test instead of
      // passing as text.
      bytes += kEscapes.at(field[++i]);
    }
  }
  return bytes;
}

std::vector<ListCase> TableCases() {
  std::ifstream table(std::string(TUGDICE_CASES_DIR) + "/command-lines.txt", std::ios::binary);
  std::vector<ListCase> cases;
  for (std::string line; std::getline(table, line);) {
    if (line.empty() || line.front() == '#') continue;
    std::vector<std::string> fields;
    std::istringstream in(line);
    // Splits at real tabs first and unescapes afterwards, so a \t written in a field becomes a tab
    // without dividing it.
    for (std::string field; std::getline(in, field, '\t');) fields.push_back(Unescaped(field));
    while (fields.size() < 13) fields.emplace_back();  // getline drops an empty last field
    // Thirteen fields: the name, the file's bytes, ten commands at 2 to 11, and the last line.
    cases.push_back({fields[0], fields[1], {fields.begin() + 2, fields.begin() + 12}, fields[12]});
  }
  return cases;
}

// The table's cases, and one it cannot spell out: a line of 5,000 bytes.
std::vector<ListCase> ListCases() {
  std::vector<ListCase> cases = TableCases();
  const std::string longLine(5000, 'x');
  // The file has just two lines, and the commands beyond them are expected to repeat the last one.
  std::vector<std::string> commands(kCommandCount, "end");
  commands[0] = longLine;
  cases.push_back({"a long line stays whole", longLine + "\nend\n", commands, "end"});
  return cases;
}

class ReadCommandListTest : public InScratchFolder {
 protected:
  void SetUp() override {
    InScratchFolder::SetUp();
    RestoreProgramStartValues();
  }
};

TEST_F(ReadCommandListTest, FileBytesToTenCommands) {
  const std::vector<ListCase> cases = ListCases();
  // ListCases adds its own case even when the table cannot be opened, so checking for an empty
  // list would not notice that.
  ASSERT_GE(cases.size(), 10u) << "the table of cases was not read";
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.commands.size(), static_cast<std::size_t>(kCommandCount));
    RestoreProgramStartValues();
    WriteFile("art/list.txt", c.bytes);
    ReadCommandList();
    for (int k = 0; k < kCommandCount; ++k) {
      const std::size_t at = static_cast<std::size_t>(k);
      EXPECT_EQ(commandList[at], c.commands[at]) << "command " << k + 1;
    }
    EXPECT_EQ(lastLine, c.lastLine);
    // Ends at 11 for each case, however many lines the file holds.
    EXPECT_EQ(lineCount, 11);
  }
}

TEST_F(ReadCommandListTest, NoFileLeavesEverythingAtItsStartValue) {
  // The values are not restored between the two passes, as neither read may change them.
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
