// Broken and hostile files in art/, each run through the whole program. A
// picture that cannot be had must leave the board exactly as if its file were
// missing; a command list that cannot be read exactly as if it were missing.
// Whatever the file, the program reaches the board, ends by Escape with status
// 0, does not hang and keeps its memory in bounds.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "child_run.hpp"
#include "sandbox.hpp"
#include "command_list.hpp"
#include "picture.hpp"
#include "canvas.hpp"
#include "png_fixture.hpp"

namespace tug::hostile {
namespace {

namespace fs = std::filesystem;

// Leaves the title in its third frame, makes one roll (the Roll button is at
// x 434..602, y 731..766) and ends with Escape two frames later.
constexpr const char* kRollAndEscape =
    "frames 2\nkey enter\nframes 1\nmove 518 750\ndown 1\nwait 20\nup 1\nframes 2\nkey escape\n";

constexpr std::uintmax_t kHugeLineBytes = 200ull * 1024 * 1024;
constexpr long kKb = 1024;

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string AsString(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// What a run shows: its report and its last frame, compared byte for byte.
struct Outcome {
  ChildRun run;
  std::string frame;
};

Outcome RunIn(const Sandbox& box, const std::string& script, std::optional<Account> as = std::nullopt) {
  ReplayRequest request = Request(box.Work(), box.Out(), script);
  request.writeFrame = true;
  request.as = as;
  if (as) box.OpenTo(*as);
  Outcome outcome{RunReplayChild(request), ReadFileBytes(box.Out() / "frame.png")};
  return outcome;
}

void ExpectReachedBoardAndEndedByEscape(const ChildRun& run) {
  EXPECT_FALSE(run.killedForTime) << "the program hung";
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("ended: escape\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("board-frames: 0\n"), std::string::npos) << run.out;
}

// --- Hostile files ---------------------------------------------------------

using ArtChange = std::function<void(const fs::path& art)>;

ArtChange Remove(const std::string& name) {
  return [name](const fs::path& art) { fs::remove_all(art / name); };
}

ArtChange WriteInstead(const std::string& name, std::function<std::string(const fs::path& art)> bytes) {
  return [name, bytes](const fs::path& art) { WriteBytes(art / name, bytes(art)); };
}

ArtChange FolderInstead(const std::string& name) {
  return [name](const fs::path& art) {
    fs::remove(art / name);
    fs::create_directory(art / name);
  };
}

ArtChange LinkInstead(const std::string& name, const char* target) {
  return [name, target](const fs::path& art) {
    fs::remove(art / name);
    fs::create_symlink(target, art / name);
  };
}

ArtChange FifoInstead(const std::string& name) {
  return [name](const fs::path& art) {
    fs::remove(art / name);
    if (::mkfifo((art / name).c_str(), 0644) != 0) std::abort();
  };
}

ArtChange Unreadable(const std::string& name) {
  return [name](const fs::path& art) { fs::permissions(art / name, fs::perms::none); };
}

// A valid header declaring 100000 x 100000 RGBA pixels (40 GB decoded), then a
// little image data and the end chunk.
std::string HugeDeclaredPng(const fs::path&) {
  using testing::PngChunk;
  const std::vector<std::uint8_t> header = {0, 1, 0x86, 0xA0, 0, 1, 0x86, 0xA0, 8, 6, 0, 0, 0};
  std::string bytes = "\x89PNG\r\n\x1a\n";
  bytes += AsString(PngChunk("IHDR", header));
  bytes += AsString(PngChunk("IDAT", {0x78, 0x9C, 0x63, 0x60, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01}));
  bytes += AsString(PngChunk("IEND", {}));
  return bytes;
}

std::function<std::string(const fs::path&)> FirstHalfOf(const std::string& name) {
  return [name](const fs::path& art) {
    const std::string whole = ReadFileBytes(art / name);
    return whole.substr(0, whole.size() / 2);
  };
}

// The last byte of the header chunk's checksum (signature 8, length 4, type 4,
// data 13) flipped.
std::function<std::string(const fs::path&)> BadHeaderCrcOf(const std::string& name) {
  return [name](const fs::path& art) {
    std::string bytes = ReadFileBytes(art / name);
    bytes.at(8 + 4 + 4 + 13 + 3) ^= 0x01;
    return bytes;
  };
}

std::string PlainText(const fs::path&) { return "This is not a picture.\nIt has two lines.\n"; }
std::string NoBytes(const fs::path&) { return ""; }

struct HostileCase {
  const char* name;
  ArtChange hostile;    // what is done to the default art
  ArtChange reference;  // an art folder whose run the hostile run must match
  bool permissionsMatter = false;
};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

const HostileCase kHostileCases[] = {
    {"HugeDeclaredSize", WriteInstead("blank.PNG", HugeDeclaredPng), Remove("blank.PNG")},
    {"TruncatedPng", WriteInstead("blank.PNG", FirstHalfOf("blank.PNG")), Remove("blank.PNG")},
    {"BadCrc", WriteInstead("draw.PNG", BadHeaderCrcOf("draw.PNG")), Remove("draw.PNG")},
    {"ZeroBytePng", WriteInstead("arrow.PNG", NoBytes), Remove("arrow.PNG")},
    {"TextFileNamedPng", WriteInstead("blank.PNG", PlainText), Remove("blank.PNG")},
    {"FolderNamedPng", FolderInstead("blank.PNG"), Remove("blank.PNG")},
    {"FolderNamedList", FolderInstead("list.txt"), Remove("list.txt")},
    {"UnreadablePng", Unreadable("blank.PNG"), Remove("blank.PNG"), true},
    {"UnreadableList", Unreadable("list.txt"), Remove("list.txt"), true},
    {"ListIsFifoWithoutWriter", FifoInstead("list.txt"), Remove("list.txt")},
    {"PngIsFifoWithoutWriter", FifoInstead("draw.PNG"), Remove("draw.PNG")},
    {"ListLinksToDevZero", LinkInstead("list.txt", "/dev/zero"), Remove("list.txt")},
    {"ListLinksToDevUrandom", LinkInstead("list.txt", "/dev/urandom"), Remove("list.txt")},
    {"PngLinksToDevUrandom", LinkInstead("arrow.PNG", "/dev/urandom"), Remove("arrow.PNG")},
};

class HostileFileTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileFileTest, RunsAsIfTheFileWereMissing) {
  const HostileCase& c = GetParam();
  std::optional<Account> as;
  if (c.permissionsMatter && ::geteuid() == 0) {
    as = UnprivilegedAccount();
    if (!as) GTEST_SKIP() << "running as root with no user 'nobody': permissions would not bind";
  }
  Sandbox hostile, reference;
  c.hostile(hostile.Art());
  c.reference(reference.Art());
  const Outcome got = RunIn(hostile, kRollAndEscape, as);
  const Outcome want = RunIn(reference, kRollAndEscape, as);
  ExpectReachedBoardAndEndedByEscape(got.run);
  ExpectReachedBoardAndEndedByEscape(want.run);
  EXPECT_EQ(got.run.out, want.run.out);
  EXPECT_FALSE(got.frame.empty());
  EXPECT_TRUE(got.frame == want.frame) << "the last frame differs from the run without the file";
  // Nothing is allocated for what is refused: no more than a little above
  // the run without the file.
  EXPECT_LE(got.run.peakRssKb, want.run.peakRssKb + 32 * kKb);
}

INSTANTIATE_TEST_SUITE_P(Art, HostileFileTest, ::testing::ValuesIn(kHostileCases),
                         [](const ::testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

// --- A 1-bit palette picture with transparency -----------------------------

constexpr int kPatternWidth = 48;
constexpr int kPatternHeight = 60;
// Below the order line (y 10..25) and left of the labels, tracks and dice (x
// 49 on): only the background is drawn here.
constexpr int kCheckTop = 30;
constexpr png_color kHidden = {200, 40, 40};
constexpr png_color kShown = {40, 200, 80};

int PatternIndex(int x, int y) { return (x / 3 + y / 2) % 2; }

std::string OneBitPalettePicture() {
  testing::PngFixture f;
  f.width = kPatternWidth;
  f.height = kPatternHeight;
  f.colourType = PNG_COLOR_TYPE_PALETTE;
  f.bitDepth = 1;
  f.palette = {kHidden, kShown};
  f.paletteAlpha = {0, 255};
  for (int y = 0; y < f.height; ++y) {
    for (int x = 0; x < f.width; ++x) f.samples.push_back(PatternIndex(x, y));
  }
  return AsString(testing::EncodePng(f));
}

// Every board frame after the first draws pictures tinted by (250, 250, 250).
std::uint32_t TintedBy250(png_color c) {
  const auto tint = [](int channel) { return static_cast<std::uint32_t>(channel * 250 / 255); };
  return (tint(c.red) << 16) | (tint(c.green) << 8) | tint(c.blue);
}

TEST(OneBitPalettePicture, OpaquePixelsDrawnTransparentOnesNot) {
  Sandbox box;
  WriteBytes(box.Art() / "blank.PNG", OneBitPalettePicture());
  const Outcome run = RunIn(box, kRollAndEscape);
  ExpectReachedBoardAndEndedByEscape(run.run);
  const auto frame = DecodePng({reinterpret_cast<const std::uint8_t*>(run.frame.data()), run.frame.size()});
  ASSERT_TRUE(frame.has_value());
  ASSERT_EQ(frame->width, kScreenWidth);
  for (int y = kCheckTop; y < kPatternHeight; ++y) {
    for (int x = 0; x < kPatternWidth; ++x) {
      const std::uint32_t want = PatternIndex(x, y) == 1 ? TintedBy250(kShown) : 0;
      ASSERT_EQ(frame->argb[static_cast<std::size_t>(y) * frame->width + x] & 0xFFFFFFu, want)
          << "at (" << x << ", " << y << ")";
    }
  }
}

// --- A command list of one 200 MB line -------------------------------------

void WriteHugeLine(const fs::path& path, std::uintmax_t bytes, const std::string& unit) {
  std::string block;
  while (block.size() < (1u << 20)) block += unit;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (std::uintmax_t written = 0; written < bytes;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uintmax_t>(block.size(), bytes - written));
    out.write(block.data(), static_cast<std::streamsize>(n));
    written += n;
  }
}

// The line is read whole, as the line rules require, and every command shows
// its start; memory stays within a few times the line.
TEST(HugeCommandList, OneLineOf200MegabytesShowsItsStartWithBoundedMemory) {
  const std::string unit = "Hold the line ";
  Sandbox hostile, reference;
  WriteHugeLine(hostile.Art() / "list.txt", kHugeLineBytes, unit);
  // The labels show at most 122 characters: a start of 200 bytes draws alike.
  WriteHugeLine(reference.Art() / "list.txt", 200, unit);
  const Outcome got = RunIn(hostile, kRollAndEscape);
  const Outcome want = RunIn(reference, kRollAndEscape);
  ExpectReachedBoardAndEndedByEscape(got.run);
  EXPECT_EQ(got.run.out, want.run.out);
  EXPECT_TRUE(got.frame == want.frame) << "the labels differ from those of the line's start";
  const long lineKb = static_cast<long>(kHugeLineBytes / kKb);
  EXPECT_LE(got.run.peakRssKb, want.run.peakRssKb + 4 * lineKb);

  // The same reading in this process: every command is the whole line.
  const fs::path home = fs::current_path();
  fs::current_path(hostile.Work());
  RestoreCommandListStartValues();
  ReadCommandList();
  fs::current_path(home);
  for (const CommandText& command : commandList) EXPECT_EQ(command.size(), kHugeLineBytes);
  EXPECT_EQ(commandList[0].str().substr(0, unit.size()), unit);
  RestoreCommandListStartValues();
}

}  // namespace
}  // namespace tug::hostile
