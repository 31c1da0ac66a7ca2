#include "regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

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

std::vector<std::uint8_t> ReadUpTo(int fd, std::uint64_t size) {
  std::vector<std::uint8_t> bytes(size);
  std::uint64_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, bytes.data() + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::uint64_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

std::optional<std::vector<std::uint8_t>> ReadRegularFile(std::string_view path, std::uint64_t maxBytes) {
  const std::optional<OpenedFile> file = OpenRegularFile(path);
  if (!file) return std::nullopt;
  std::optional<std::vector<std::uint8_t>> bytes;
  if (file->size <= maxBytes) bytes = ReadUpTo(file->fd, file->size);
  ::close(file->fd);
  return bytes;
}

}  // namespace tug
