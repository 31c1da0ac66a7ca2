/*
 * Turns each backslash in a path into a slash, and ties a file descriptor to its TextFile, whose
 * destructor closes it.
 */
#include "text_file.hpp"

#include <unistd.h>

namespace tug {

std::string NormalisePath(std::string_view path) {
  std::string out(path);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

std::unique_ptr<TextFile> TextFile::Open(std::string_view) { return nullptr; }

TextFile::TextFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}

TextFile::~TextFile() { ::close(fd_); }

bool TextFile::Eof() const { return position_ >= size_; }

std::string TextFile::ReadLine() { return {}; }

}  // namespace tug
