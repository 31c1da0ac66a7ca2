// Any bytes as the command list file: written to art/list.txt in a private
// folder, read by ReadCommandList, checked against a plain byte-by-byte
// reading of the line rules, then joined into order lines for a few slider
// patterns and drawn with the labels.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "command_list.hpp"
#include "model.hpp"
#include "order_line.hpp"
#include "platform.hpp"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

// The private folder that holds art/list.txt. The fuzzer itself keeps its
// working folder (crash files land there); the reader is run inside this one.
struct PrivateFolder {
  std::filesystem::path path;
  int fd = -1;
  int home = -1;
};
PrivateFolder folder;

void RemovePrivateFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(folder.path, ignored);
}

// Lines as the rules define them: ended by byte 10, byte 0 or the end of the
// file, every byte 13 dropped, no line after a final line end.
std::vector<std::string> SplitLines(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\n' || data[i] == '\0') {
      lines.push_back(line);
      line.clear();
    } else if (data[i] != '\r') {
      line += static_cast<char>(data[i]);
    }
  }
  if (size > 0 && data[size - 1] != '\n' && data[size - 1] != '\0') lines.push_back(line);
  return lines;
}

void RequireCommandsOf(const std::vector<std::string>& lines) {
  Require(tug::lineCount == tug::kCommandCount + 1);
  for (int k = 0; k < tug::kCommandCount; ++k) {
    // A short file repeats its last line; an empty one leaves "0" everywhere.
    const std::string expected =
        lines.empty() ? "0" : lines[std::min<std::size_t>(static_cast<std::size_t>(k), lines.size() - 1)];
    Require(tug::commandList[k] == expected);
  }
}

void WriteListFile(const std::uint8_t* data, std::size_t size) {
  const int fd = ::openat(folder.fd, "art/list.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  Require(fd >= 0);
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::write(fd, data + done, size - done);
    Require(n > 0);
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

void ReadInPrivateFolder() {
  Require(::fchdir(folder.fd) == 0);
  tug::RestoreCommandListStartValues();
  tug::ReadCommandList();
  Require(::fchdir(folder.home) == 0);
}

// Slider values, bottom row first: none locked, all left, mixed with the
// bottom row free, mixed with it locked, all right (the longest line, drawn).
constexpr std::array<std::array<std::int32_t, tug::kSliderCount>, 5> kSliderPatterns = {{
    {7, 7, 7, 7, 7},
    {0, 0, 0, 0, 0},
    {7, 0, 14, 1, 13},
    {14, 7, 0, 7, 14},
    {14, 14, 14, 14, 14},
}};

std::string ExpectedOrderLine(const std::array<std::int32_t, tug::kSliderCount>& values) {
  std::string line;
  for (int slider = tug::kSliderCount; slider >= 1; --slider) {
    const std::int32_t value = values[slider - 1];
    if (value != tug::kLeftEnd && value != tug::kRightEnd) continue;
    line += tug::commandList[2 * (tug::kSliderCount - slider) + (value == tug::kRightEnd ? 1 : 0)];
    if (slider > 1) line += " and ";
  }
  return line;
}

void BuildAndDrawOrderLines() {
  tug::DrawCommandLabels();
  for (const auto& pattern : kSliderPatterns) {
    for (int i = 0; i < tug::kSliderCount; ++i) tug::sliders[i].value = pattern[i];
    tug::BuildOrderLine();
    Require(tug::orderLine == ExpectedOrderLine(pattern));
  }
  // Drawing is bounded by the screen whatever the text; once is enough.
  tug::DrawOrderLine();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string pattern = (std::filesystem::temp_directory_path() / "tug-fuzz-list-XXXXXX").string();
  Require(::mkdtemp(pattern.data()) != nullptr);
  folder.path = pattern;
  std::filesystem::create_directory(folder.path / "art");
  folder.fd = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  folder.home = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  Require(folder.fd >= 0 && folder.home >= 0);
  std::atexit(RemovePrivateFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WriteListFile(data, size);
  ReadInPrivateFolder();
  RequireCommandsOf(SplitLines(data, size));
  BuildAndDrawOrderLines();
  return 0;
}
