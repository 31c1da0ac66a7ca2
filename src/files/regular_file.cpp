#include "regular_file.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tug {
namespace {

// Reads are asked for in pieces no larger than this, which every system's
// read takes whole (Windows' C library counts a read's size in 32 bits).
constexpr std::uint64_t kMaxReadBytes = 1u << 30;

}  // namespace

std::int64_t ReadSome(int fd, void* into, std::uint64_t size) {
  const auto want = static_cast<std::size_t>(std::min(size, kMaxReadBytes));
  for (;;) {
    const auto got = ::read(fd, into, want);
    if (got >= 0 || errno != EINTR) return got;
  }
}

void CloseFile(int fd) { ::close(fd); }

std::vector<std::uint8_t> ReadUpTo(int fd, std::uint64_t size) {
  std::vector<std::uint8_t> bytes(size);
  std::uint64_t got = 0;
  while (got < size) {
    const std::int64_t n = ReadSome(fd, bytes.data() + got, size - got);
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
  CloseFile(file->fd);
  return bytes;
}

}  // namespace tug
