// Opening program paths on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "regular_file.hpp"
#include "text_file.hpp"

namespace tug {

std::optional<OpenedFile> OpenRegularFile(std::string_view path) {
  const std::string normalised = NormalisePath(path);
  // A name with a zero byte inside cannot name any file.
  if (normalised.find('\0') != std::string::npos) return std::nullopt;
  // Non-blocking so that opening a pipe without a writer returns at once; the
  // file type is then checked on the descriptor itself, not on the name.
  const int fd = ::open(normalised.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
    ::close(fd);
    return std::nullopt;
  }
  return OpenedFile{fd, static_cast<std::uint64_t>(info.st_size)};
}

}  // namespace tug
