/*
 * Checks how TextFile opens files and splits their bytes into lines, and how NormalisePath
 * rewrites separators. The file tests first create a ScratchDir, which makes an empty folder the
 * working directory, so the short relative names used here resolve inside it. LinesOf is the usual
 * route: it writes the bytes, reads them back through Open and compares that with FromBytes. The
 * last two tests change a file after it was opened, to pin down where its end lies.
 */
#include "text_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "scratch_dir.hpp"

namespace tug {
namespace {

using testing::ScratchDir;

// Asks Eof before each read, so an empty file gives no lines at all and not one empty line.
std::vector<std::string> ReadAllLines(TextFile& file) {
  std::vector<std::string> lines;
  while (!file.Eof()) lines.push_back(file.ReadLine());
  return lines;
}

// The lines of a file holding `bytes`. The same bytes read from memory must
// give the same lines.
std::vector<std::string> LinesOf(std::string_view bytes) {
  // Writes into the working directory, so the caller must hold a live ScratchDir.
  ScratchDir::Write("lines.txt", bytes);
  const std::unique_ptr<TextFile> file = TextFile::Open("lines.txt");
  // A marker line makes a failed open show up in the caller's comparison, where an empty list
  // could pass for an empty file.
  if (!file) return {"<did not open>"};
  const std::vector<std::string> lines = ReadAllLines(*file);
  const auto inMemory = TextFile::FromBytes({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  EXPECT_EQ(ReadAllLines(*inMemory), lines) << "read from memory";
  return lines;
}

TEST(NormalisePathTest, BackslashesBecomeSlashesAndCaseIsKept) {
  EXPECT_EQ(NormalisePath(".\\art\\blank.PNG"), "./art/blank.PNG");
  EXPECT_EQ(NormalisePath("Art/List.TXT"), "Art/List.TXT");
  EXPECT_EQ(NormalisePath("\\\\a\\\\"), "//a//");
  EXPECT_EQ(NormalisePath(""), "");
}

TEST(TextFileTest, LineRules) {
  ScratchDir dir;
  const std::string longLine(5000, 'x');
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  };
  // A line exists once a byte follows the previous break, even a dropped one: in the case with CRs
  // everywhere, the CR after the LF yields the second, empty line. The NUL case passes its length,
  // 8, because the literal would otherwise end at the NUL.
  const Case cases[] = {
      {"LF endings", "Attack\nDefend\nMove\n", {"Attack", "Defend", "Move"}},
      {"CRLF endings read like LF", "Attack\r\nDefend\r\nMove\r\n", {"Attack", "Defend", "Move"}},
      {"lone CRs run lines together", "Attack\rDefend\rMove\r", {"AttackDefendMove"}},
      {"CRs dropped anywhere", "\rA\rt\r\r\n\r", {"At", ""}},
      {"NUL splits a line", std::string("Att\0ack\n", 8), {"Att", "ack"}},
      {"last line without LF is kept", "Attack\nHold", {"Attack", "Hold"}},
      {"final LF gives no extra line", "Hold\n", {"Hold"}},
      {"empty file has no lines", "", {}},
      {"single LF is one empty line", "\n", {""}},
      {"empty second line", "A\n\n", {"A", ""}},
      {"long line stays whole", longLine + "\nend", {longLine, "end"}},
      {"UTF-8 bytes stay separate characters", "\xc3\xa9\n", {"\xc3\xa9"}},
      {"byte order mark is three characters", "\xef\xbb\xbfHold", {"\xef\xbb\xbfHold"}},
      {"high and control bytes kept", "\x01\x7f\x80\xff\t", {"\x01\x7f\x80\xff\t"}},
  };
  for (const Case& c : cases) EXPECT_EQ(LinesOf(c.bytes), c.lines) << c.name;
  EXPECT_EQ(LinesOf("\xc3\xa9").front().size(), 2u);
}

// Lines that cross the boundaries of the reads: the bytes are drawn mostly
// from line ends, zeros and carriage returns, and split by a plain reference.
TEST(TextFileTest, LongFilesSplitTheSameAcrossReadBoundaries) {
  ScratchDir dir;
  std::string bytes;
  std::uint32_t state = 12345;
  for (int i = 0; i < 300000; ++i) {
    // The fixed seed and unsigned wraparound give the same bytes on each run, so a failure can be
    // repeated.
    state = state * 1103515245u + 12345u;
    const unsigned pick = (state >> 16) % 100;
    // Of the 100 values of pick, 0 and 1 give LF, 2 gives NUL, 3 to 5 give CR and the remaining 94
    // give letters.
    bytes += pick < 2 ? '\n' : pick < 3 ? '\0' : pick < 6 ? '\r' : static_cast<char>('a' + pick % 26);
  }
  bytes += std::string(200000, 'z');  // a line longer than several reads
  std::vector<std::string> expected(1);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' || bytes[i] == '\0') {
      // A break opens a new line only if more bytes follow, matching the rule that a final LF adds
      // no line.
      if (i + 1 < bytes.size()) expected.emplace_back();
    } else if (bytes[i] != '\r') {
      expected.back() += bytes[i];
    }
  }
  EXPECT_EQ(LinesOf(bytes), expected);
}

TEST(TextFileTest, OpensByProgramPathAndKeepsLetterCase) {
  ScratchDir dir;
  ::mkdir("art", 0755);
  ScratchDir::Write("art/list.txt", "Attack\n");
  for (const char* path : {".\\art\\list.txt", "art\\list.txt", "./art/list.txt"}) {
    const std::unique_ptr<TextFile> file = TextFile::Open(path);
    ASSERT_TRUE(file) << path;
    EXPECT_EQ(file->ReadLine(), "Attack") << path;
    EXPECT_TRUE(file->Eof()) << path;
  }
  // One path differs in the folder's case and the next in the file's, so both parts must match
  // exactly.
  EXPECT_FALSE(TextFile::Open(".\\Art\\list.txt"));
  EXPECT_FALSE(TextFile::Open(".\\art\\List.txt"));
}

TEST(TextFileTest, OnlyRegularFilesOpen) {
  ScratchDir dir;
  ::mkdir("folder", 0755);
  ::mkfifo("fifo", 0644);  // no writer: opening must not wait for one
  ::symlink("/dev/zero", "zero");
  ::symlink("folder", "link-to-folder");
  ::symlink("missing", "dangling");
  ScratchDir::Write("file", "x");
  ::symlink("file", "link-to-file");
  // The links show that the target's type decides: zero leads to a device and link-to-folder to a
  // directory. The last name ends in a slash once its backslash is converted.
  for (const char* path : {"folder", "fifo", "zero", "link-to-folder", "dangling", "missing", "", "folder\\"}) {
    EXPECT_FALSE(TextFile::Open(path)) << path;
  }
  EXPECT_TRUE(TextFile::Open("link-to-file"));
  // A C string would stop at the NUL and name the existing "file", so the open must fail instead
  // of finding it.
  EXPECT_FALSE(TextFile::Open(std::string_view("file\0.txt", 9)));
}

TEST(TextFileTest, TheEndIsTheSizeAtOpening) {
  ScratchDir dir;
  ScratchDir::Write("grows.txt", "one\ntwo");
  const std::unique_ptr<TextFile> file = TextFile::Open("grows.txt");
  ASSERT_TRUE(file);
  // The first 7 bytes stay the same, so the expected lines hold whether the reader fetched them
  // before or after this rewrite.
  ScratchDir::Write("grows.txt", "one\ntwo and more\nthree\n");
  EXPECT_EQ(ReadAllLines(*file), (std::vector<std::string>{"one", "two"}));
}

TEST(TextFileTest, AFileCutShortWhileReadEndsTheLineAndLaterLinesAreEmpty) {
  ScratchDir dir;
  ScratchDir::Write("shrinks.txt", "first\nsecond line\nthird\n");
  const std::unique_ptr<TextFile> file = TextFile::Open("shrinks.txt");
  ASSERT_TRUE(file);
  // Keeps "first\n", 6 bytes, and the "sec" of the second line.
  ASSERT_EQ(::truncate("shrinks.txt", 9), 0);
  EXPECT_EQ(file->ReadLine(), "first");
  EXPECT_EQ(file->ReadLine(), "sec");
  // Eof stays false because the size at opening is not reached, so the test counts its passes
  // instead of reading until Eof.
  for (int pass = 0; pass < 3; ++pass) {
    EXPECT_FALSE(file->Eof());
    EXPECT_EQ(file->ReadLine(), "");
  }
}

}  // namespace
}  // namespace tug
