#pragma once
// Raw byte files read line by line.
//
// Line rules: a line ends at byte 10, at byte 0 or at the end of the file; the
// ending byte is consumed. Every byte 13 is dropped. Every other byte becomes
// one character of the same code (no UTF-8 decoding). Lines have no length
// limit. The end of the file is the size the file had when it was opened.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tug {

// Turns every backslash into a forward slash; letter case is kept. Paths are
// relative to the working directory.
std::string NormalisePath(std::string_view path);

// Where a TextFile's bytes come from: an open file, or bytes in memory.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to into.size() bytes into `into` and returns how many it read;
  // 0 when the bytes end early or cannot be read.
  virtual std::size_t Read(std::span<char> into) = 0;
};

class TextFile {
 public:
  // Opens a regular, readable file; a folder, a device, a pipe or a file that
  // cannot be read opens as nothing.
  static std::unique_ptr<TextFile> Open(std::string_view path);
  // Reads `bytes` as the content of a file of that size. The bytes must
  // outlive the TextFile. Lets the line rules be driven without a file.
  static std::unique_ptr<TextFile> FromBytes(std::span<const std::uint8_t> bytes);
  TextFile(std::unique_ptr<ByteSource> source, std::uint64_t size);
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  bool Eof() const;
  std::string ReadLine();

 private:
  // Makes buffered bytes available; false when the end is reached or a read
  // fails.
  bool Refill();
  // Where the unconsumed bytes' first line ends: at the first line feed or
  // NUL in the buffer, or at the buffer's end.
  const char* NextLineEnd();

  std::unique_ptr<ByteSource> source_;
  std::uint64_t size_;
  // Bytes consumed by ReadLine so far; the file is at its end when this
  // reaches size_.
  std::uint64_t position_ = 0;
  // Once a read has failed before the end, every later line is empty.
  bool failed_ = false;
  // Bytes read ahead from the file; buffer_[bufferBegin_, bufferEnd_) are
  // not consumed yet.
  std::vector<char> buffer_;
  std::size_t bufferBegin_ = 0;
  std::size_t bufferEnd_ = 0;
  // Index of the buffer's next line feed at or after bufferBegin_ (bufferEnd_
  // if none), once looked for since the last read.
  std::optional<std::size_t> feedAt_;
};

}  // namespace tug
