// forget-default-list: run by the installer when tugdice is removed (also
// when an upgrade removes the version before it), with the path of the
// installed art\list.txt as its one argument. It deletes that file if it
// still holds the default commands that this version installed, and leaves
// it alone if the player has changed it, so that removing tugdice never
// throws the player's own commands away. Whatever happens, it ends with 0:
// a file it cannot read or delete is simply left where it is.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The bytes of the default art/list.txt, made by the build.
constexpr unsigned char kDefaultList[] = {
#include "default_list.inc"
};

// The first `limit` bytes of the file, or fewer if it is shorter.
std::string ReadAtMost(const std::filesystem::path& path, std::size_t limit) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(limit, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(limit));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 0;
  const std::filesystem::path list(argv[1]);
  const std::string defaults(std::begin(kDefaultList), std::end(kDefaultList));
  std::error_code error;
  if (!std::filesystem::is_regular_file(list, error)) return 0;
  if (std::filesystem::file_size(list, error) != defaults.size() || error) return 0;
  if (ReadAtMost(list, defaults.size()) == defaults) std::filesystem::remove(list, error);
  return 0;
}
