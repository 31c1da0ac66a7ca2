#pragma once
// The ten commands, read once from the command list file.
#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace tug {

class TextFile;

inline constexpr int kCommandCount = 10;
inline constexpr const char* kCommandListPath = ".\\art\\list.txt";

// One command's text. Copies share one string: a short file repeats its last
// line in every command it does not reach, and a huge line must not be held
// ten times over. Reads like a const std::string.
class CommandText {
 public:
  CommandText() = default;
  CommandText(std::string text) : text_(std::make_shared<const std::string>(std::move(text))) {}
  CommandText(const char* text) : CommandText(std::string(text)) {}

  const std::string& str() const { return text_ != nullptr ? *text_ : Empty(); }
  operator const std::string&() const { return str(); }
  operator std::string_view() const { return str(); }
  std::size_t size() const { return str().size(); }
  bool empty() const { return str().empty(); }

  friend bool operator==(const CommandText& a, std::string_view b) { return a.str() == b; }
  friend std::ostream& operator<<(std::ostream& out, const CommandText& text) { return out << text.str(); }

 private:
  static const std::string& Empty() {
    static const std::string empty;
    return empty;
  }
  std::shared_ptr<const std::string> text_;
};

// commandList[0] is command 1 (left end of slider 5) ... commandList[9] is
// command 10 (right end of slider 1).
extern std::array<CommandText, kCommandCount> commandList;
extern std::string lastLine;
extern std::int32_t lineCount;

void ReadCommandList();
// The same reading from an open file: what ReadCommandList does once the
// file has opened.
void ReadCommandListFrom(TextFile& file);
// Empty commands, lastLine "0", lineCount 0: as a fresh program has them.
void RestoreCommandListStartValues();

}  // namespace tug
