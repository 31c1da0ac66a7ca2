// Any bytes as the command list, read straight from memory by the same line
// reader and command list reading that the program uses on its file, so that
// many more inputs are tried per second than through a file. The labels and
// order line are not drawn here: drawing ten long labels costs more than the
// reading itself, and fuzz_command_list (through a real file) and
// fuzz_program draw them.
#include <cstddef>
#include <cstdint>

#include "command_list.hpp"
#include "command_list_checks.hpp"
#include "text_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tug::RestoreCommandListStartValues();
  const auto file = tug::TextFile::FromBytes({data, size});
  tug::ReadCommandListFrom(*file);
  tug::fuzzing::RequireReadingOf(data, size);
  return 0;
}
