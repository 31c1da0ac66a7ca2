#pragma once
// Opening files by program paths: only regular files are accepted, and
// opening never blocks (a FIFO without a writer opens as nothing).
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tug {

// The descriptor and the size at opening of the regular file at `path` (see
// NormalisePath), or nothing for a folder, device, pipe, missing or unreadable
// file. The caller closes the descriptor.
struct OpenedFile {
  int fd = -1;
  std::uint64_t size = 0;
};
std::optional<OpenedFile> OpenRegularFile(std::string_view path);

// One read of at most `size` bytes into `into`: the count read, 0 at the end,
// or -1 when it fails. Retries reads that a signal interrupted.
std::int64_t ReadSome(int fd, void* into, std::uint64_t size);
void CloseFile(int fd);

// Reads up to `size` bytes; stops early, keeping what it got, when a read
// fails or finds the end.
std::vector<std::uint8_t> ReadUpTo(int fd, std::uint64_t size);

// The whole of a regular file no larger than `maxBytes`, or nothing.
std::optional<std::vector<std::uint8_t>> ReadRegularFile(std::string_view path, std::uint64_t maxBytes);

}  // namespace tug
