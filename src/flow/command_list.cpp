#include "command_list.hpp"

#include "text_file.hpp"

namespace tug {

std::array<CommandText, kCommandCount> commandList;
namespace {
constexpr const char* kLastLineStart = "0";
}  // namespace

std::string lastLine = kLastLineStart;
std::int32_t lineCount = 0;

void ReadCommandList() {
  const auto file = TextFile::Open(kCommandListPath);
  if (file) ReadCommandListFrom(*file);
}

// One pass more than there are commands; a pass at the end of the file keeps
// the line read last, so a short file repeats its last line in the commands
// that it does not reach. The commands share the line they repeat, so a file
// of one huge line costs that line twice (the commands and lastLine), not
// eleven times.
void ReadCommandListFrom(TextFile& file) {
  CommandText last(lastLine);
  for (int pass = 0; pass < kCommandCount + 1; ++pass) {
    if (!file.Eof()) last = CommandText(file.ReadLine());
    ++lineCount;
    if (lineCount >= 1 && lineCount <= kCommandCount) commandList[lineCount - 1] = last;
  }
  lastLine = last.str();
}

void RestoreCommandListStartValues() {
  commandList.fill(CommandText());
  lastLine = std::string(kLastLineStart);
  lineCount = 0;
}

}  // namespace tug
