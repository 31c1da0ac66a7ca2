// Any bytes as the command list file: written to art/list.txt in a private
// folder and read by ReadCommandList through the file, then checked as in
// command_list_checks.hpp, then drawn. fuzz_command_list_memory reads the
// same way from memory, many times faster; this target keeps the file's own
// way and the drawing of what it gives covered.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "command_list.hpp"
#include "command_list_checks.hpp"

namespace {

using tug::fuzzing::Require;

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
  tug::fuzzing::RequireReadingOf(data, size);
  tug::fuzzing::DrawLabelsAndOrderLine();
  return 0;
}
