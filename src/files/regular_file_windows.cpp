// Opening program paths on Windows.
//
// A path such as "art\NUL.txt", "CON" or "COM1" names a device there, not a
// file, and opening a folder or a pipe by name can succeed too. A handle is
// only kept when the system says it is a file on a disk and not a folder; it
// is then turned into a C library descriptor in binary mode, so that reading
// translates no line ends and does not stop at byte 26.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <string>

#include "regular_file.hpp"
#include "text_file.hpp"

namespace tug {
namespace {

// The path as UTF-16, or nothing when it is not valid UTF-8 or holds a zero
// byte, which no file name can.
std::optional<std::wstring> WidePath(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
  const int size = static_cast<int>(path.size());
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), size, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), size, wide.data(), length);
  return wide;
}

// The size of a file on a disk, or nothing for a device, pipe or folder.
std::optional<std::uint64_t> DiskFileSize(HANDLE handle) {
  if (GetFileType(handle) != FILE_TYPE_DISK) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return std::nullopt;
  return (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
}

}  // namespace

std::optional<OpenedFile> OpenRegularFile(std::string_view path) {
  const std::optional<std::wstring> wide = WidePath(NormalisePath(path));
  if (!wide) return std::nullopt;
  // Others may go on reading, writing, renaming or deleting the file while
  // it is open, as they may on other systems.
  const HANDLE handle = CreateFileW(wide->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  const std::optional<std::uint64_t> size = DiskFileSize(handle);
  const int fd = size ? _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY) : -1;
  if (fd < 0) {
    CloseHandle(handle);
    return std::nullopt;
  }
  // The descriptor now owns the handle.
  _setmode(fd, _O_BINARY);
  return OpenedFile{fd, *size};
}

}  // namespace tug
