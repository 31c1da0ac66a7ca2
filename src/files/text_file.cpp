#include "text_file.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "regular_file.hpp"

namespace tug {
namespace {

// Lines are gathered from reads of this size, so a line of any length costs
// its own size plus one chunk.
constexpr std::size_t kChunkSize = 64 * 1024;

// Appends [begin, end) to line, leaving out every carriage return.
void AppendWithoutCarriageReturns(std::string& line, const char* begin, const char* end) {
  while (begin < end) {
    const char* cr = static_cast<const char*>(std::memchr(begin, '\r', static_cast<std::size_t>(end - begin)));
    const char* runEnd = cr != nullptr ? cr : end;
    line.append(begin, runEnd);
    begin = runEnd + (cr != nullptr ? 1 : 0);
  }
}

// A descriptor of a regular file, read from where it stands; closed with
// the source.
class FileSource final : public ByteSource {
 public:
  explicit FileSource(int fd) : fd_(fd) {}
  ~FileSource() override { CloseFile(fd_); }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  std::size_t Read(std::span<char> into) override {
    const std::int64_t got = ReadSome(fd_, into.data(), into.size());
    return got > 0 ? static_cast<std::size_t>(got) : 0;
  }

 private:
  int fd_;
};

// Bytes in memory, handed out in order.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : rest_(bytes) {}

  std::size_t Read(std::span<char> into) override {
    const std::size_t count = std::min(into.size(), rest_.size());
    std::memcpy(into.data(), rest_.data(), count);
    rest_ = rest_.subspan(count);
    return count;
  }

 private:
  std::span<const std::uint8_t> rest_;
};

}  // namespace

std::string NormalisePath(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

std::unique_ptr<TextFile> TextFile::Open(std::string_view path) {
  const std::optional<OpenedFile> file = OpenRegularFile(path);
  if (!file) return nullptr;
  return std::make_unique<TextFile>(std::make_unique<FileSource>(file->fd), file->size);
}

std::unique_ptr<TextFile> TextFile::FromBytes(std::span<const std::uint8_t> bytes) {
  return std::make_unique<TextFile>(std::make_unique<MemorySource>(bytes), bytes.size());
}

TextFile::TextFile(std::unique_ptr<ByteSource> source, std::uint64_t size)
    : source_(std::move(source)), size_(size) {}

TextFile::~TextFile() = default;

bool TextFile::Eof() const { return position_ >= size_; }

bool TextFile::Refill() {
  // A small file needs no whole chunk.
  if (buffer_.empty()) buffer_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kChunkSize, size_)));
  // Never past the size the file had when opened, even if it has grown.
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunkSize, size_ - position_));
  const std::size_t got = source_->Read(std::span<char>(buffer_.data(), want));
  if (got == 0) return false;
  bufferBegin_ = 0;
  bufferEnd_ = got;
  feedAt_ = std::nullopt;
  return true;
}

const char* TextFile::NextLineEnd() {
  const char* begin = buffer_.data() + bufferBegin_;
  const char* end = buffer_.data() + bufferEnd_;
  // The next line feed is looked for once and remembered, so that many short
  // lines ended by NULs do not each scan the rest of the buffer for it.
  if (!feedAt_ || *feedAt_ < bufferBegin_) {
    const void* feed = std::memchr(begin, '\n', static_cast<std::size_t>(end - begin));
    feedAt_ = feed != nullptr ? static_cast<std::size_t>(static_cast<const char*>(feed) - buffer_.data())
                              : bufferEnd_;
  }
  const char* feed = buffer_.data() + *feedAt_;
  const void* nul = std::memchr(begin, '\0', static_cast<std::size_t>(feed - begin));
  return nul != nullptr ? static_cast<const char*>(nul) : feed;
}

std::string TextFile::ReadLine() {
  std::string line;
  if (failed_) return line;
  while (position_ < size_) {
    if (bufferBegin_ == bufferEnd_ && !Refill()) {
      // The file ended early or could not be read: the line ends here, and
      // since the position stays short of the end, later lines are empty.
      failed_ = true;
      break;
    }
    const char* begin = buffer_.data() + bufferBegin_;
    const char* end = buffer_.data() + bufferEnd_;
    const char* stop = NextLineEnd();
    AppendWithoutCarriageReturns(line, begin, stop);
    const bool ended = stop != end;
    const auto consumed = static_cast<std::size_t>(stop - begin) + (ended ? 1 : 0);
    bufferBegin_ += consumed;
    position_ += consumed;
    if (ended) break;
  }
  return line;
}

}  // namespace tug
