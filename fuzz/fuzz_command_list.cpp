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
#include "private_folder.hpp"

namespace {

using tug::fuzzing::Require;

// The private folder that holds art/list.txt.
tug::fuzzing::PrivateFolder folder;

void ReadInPrivateFolder() {
  folder.RunInside([] {
    tug::RestoreCommandListStartValues();
    tug::ReadCommandList();
  });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  folder.Make("tug-fuzz-list");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  folder.WriteList({reinterpret_cast<const char*>(data), size});
  ReadInPrivateFolder();
  tug::fuzzing::RequireReadingOf(data, size);
  tug::fuzzing::DrawLabelsAndOrderLine();
  return 0;
}
