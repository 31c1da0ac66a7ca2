// `cmake --install` into a scratch prefix, then the installed program started
// as a desktop launcher would start it: the command of the entry's Exec in the
// folder of its Path.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <sstream>

#include "picture.hpp"
#include "program_session.hpp"

namespace tug {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr std::array<const char*, 4> kArtFiles{"blank.PNG", "draw.PNG", "arrow.PNG", "list.txt"};
constexpr std::array<int, 3> kIconSizes{48, 128, 256};

// The keys of the [Desktop Entry] group, as written.
std::map<std::string, std::string> DesktopEntryKeys(const std::string& text) {
  std::map<std::string, std::string> keys;
  std::istringstream lines(text);
  std::string line;
  bool inEntry = false;
  while (std::getline(lines, line)) {
    if (line.starts_with('[')) inEntry = line == "[Desktop Entry]";
    const std::size_t equals = line.find('=');
    if (inEntry && equals != std::string::npos && !line.starts_with('#')) {
      keys[line.substr(0, equals)] = line.substr(equals + 1);
    }
  }
  return keys;
}

// Undoes the escapes of a string value: \s \n \t \r and \\.
std::string Unescaped(const std::string& value) {
  const std::map<char, char> escapes{{'s', ' '}, {'n', '\n'}, {'t', '\t'}, {'r', '\r'}, {'\\', '\\'}};
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const auto escape = i + 1 < value.size() && value[i] == '\\' ? escapes.find(value[i + 1]) : escapes.end();
    if (escape == escapes.end()) {
      out += value[i];
    } else {
      out += escape->second;
      ++i;
    }
  }
  return out;
}

// The arguments of an Exec value, as a launcher splits them: unescaped as a
// string, split at spaces outside double quotes, with \ escaping the next
// character inside quotes, and %% standing for %.
std::vector<std::string> ExecArguments(const std::string& exec) {
  const std::string line = Unescaped(exec);
  std::vector<std::string> arguments;
  std::string current;
  bool quoted = false, started = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted && c == '\\' && i + 1 < line.size()) {
      current += line[++i];
    } else if (c == '"') {
      quoted = !quoted;
      started = true;
    } else if (c == ' ' && !quoted) {
      if (started) arguments.push_back(current);
      current.clear();
      started = false;
    } else if (c == '%' && i + 1 < line.size() && line[i + 1] == '%') {
      current += line[++i];
      started = true;
    } else {
      current += c;
      started = true;
    }
  }
  if (started) arguments.push_back(current);
  return arguments;
}

struct Finished {
  testing::Ending ending;
  std::string output;  // standard output, then standard error
};

// Runs a command to its end (within two minutes).
std::optional<Finished> RunToEnd(const std::vector<std::string>& argv, const fs::path& folder) {
  std::string why;
  auto process = testing::ProgramProcess::Start({argv, folder, {}, {}}, why);
  if (process == nullptr) return Finished{{}, why};
  const auto ending = process->WaitForEnd(120s);
  if (!ending) return std::nullopt;
  return Finished{*ending, process->Out() + process->Err()};
}

bool Succeeded(const std::optional<Finished>& run) { return run && run->ending.exited && run->ending.status == 0; }

std::string Output(const std::optional<Finished>& run) {
  return run ? run->ending.Describe() + "\n" + run->output : "still running";
}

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
  const auto install = RunToEnd({TUGDICE_CMAKE, "--install", TUGDICE_BUILD_DIR, "--prefix", prefixName}, root.Path());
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
  const auto validation = RunToEnd({"desktop-file-validate", entryFile.string()}, root.Path());
  EXPECT_TRUE(Succeeded(validation) && validation->output.empty()) << Output(validation);
  auto keys = DesktopEntryKeys(testing::ReadWholeFile(entryFile));
  EXPECT_EQ(keys["Type"], "Application");
  EXPECT_EQ(keys["Icon"], "tugdice");
  const std::vector<std::string> command = ExecArguments(keys["Exec"]);
  const fs::path folder = Unescaped(keys["Path"]);
  ASSERT_EQ(command, std::vector<std::string>{(prefix / "bin/tugdice").string()}) << keys["Exec"];
  ASSERT_EQ(folder, prefix / "share/tugdice") << keys["Path"];

  testing::ProgramSession session({command, folder, {}, {}}, folder);
  ASSERT_TRUE(session.StartAtTitle());
  testing::BoardState board;
  EXPECT_TRUE(session.LeaveTitle(board));
  session.Key("Escape");
  EXPECT_TRUE(session.EndsWithin(10s, 0));
}

}  // namespace
}  // namespace tug
