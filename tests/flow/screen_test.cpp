// What the presented frames show, and start-up with art that is missing or
// broken.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "board.hpp"
#include "canvas.hpp"
#include "command_list.hpp"
#include "flow_support.hpp"
#include "order_line.hpp"
#include "picture.hpp"
#include "platform.hpp"
#include "program.hpp"

namespace tug {
namespace {

using flowtest::InScratchFolder;
using flowtest::RunScript;
using Frame = std::vector<std::uint32_t>;

using ScreenTest = InScratchFolder;

// Copies the pixels, so drawing on the canvas later does not change a frame already taken.
Frame CanvasPixels(const Canvas& canvas) {
  return Frame(canvas.Data(), canvas.Data() + kScreenWidth * kScreenHeight);
}

// Both row numbers are included, hence the + 1: rows 10 to 25 are 16 rows. Both frames must reach
// lastRow, because their lengths are not checked here.
bool SameRows(const Frame& a, const Frame& b, int firstRow, int lastRow) {
  const auto begin = static_cast<std::ptrdiff_t>(firstRow) * kScreenWidth;
  const auto end = static_cast<std::ptrdiff_t>(lastRow + 1) * kScreenWidth;
  return std::equal(a.begin() + begin, a.begin() + end, b.begin() + begin);
}

struct TitleText {
  int x;
  int y;
  const char* text;
};

constexpr TitleText kTitleTexts[] = {
    {200, 200, " !PRESS ENTER OR CLICK MOUSE!"},
    {10, 300, " This Program is a boardgame A.I. Helper , It gives Orders For the Side you wish"},
    {10, 320, " Control independant From The Player, the output is a general strategy for the Move"},
    {10, 340, " In Question."},
    {10, 380, " There is a list.txt file in the art folder that you can edit to change the commands."},
    {10, 400, " All The dice Roll - and apply the results to the sliders, the dice oppose each other"},
    {10, 420, " When a slider reaches on side or the other its locked , and adds the result to the A.I."},
    {10, 440, " The Plus Symbols allow you to add Die roll modifiers."},
    {10, 460, " The List.txt file is meant to be edited for the game you wish to play, but keep it generic"},
};

// White text on black and nothing else: the credit line on the top row of
// text, the help text below it.
TEST_F(ScreenTest, TitleFrameShowsItsTextInWhite) {
  const ReplayResult result = RunScript("frames 1\n");
  ASSERT_EQ(result.titleFrames, 2);
  // No colour is set, so the expected text uses the pen and background of a fresh canvas.
  Canvas expected;
  for (const TitleText& line : kTitleTexts) expected.DrawText(line.text, line.x, line.y);
  // Rows 0 to 15 hold the credit line and are left out of the exact comparison. They are only
  // checked for pure black or white pixels.
  EXPECT_TRUE(SameRows(result.lastFrame, CanvasPixels(expected), 16, kScreenHeight - 1));
  const auto creditEnd = result.lastFrame.begin() + 16 * kScreenWidth;
  EXPECT_TRUE(std::all_of(result.lastFrame.begin(), creditEnd,
                          [](std::uint32_t p) { return p == 0 || p == 0xFFFFFFu; }));
  // An all-black strip would satisfy the check above, so at least one white pixel is required.
  EXPECT_NE(std::count(result.lastFrame.begin(), creditEnd, 0xFFFFFFu), 0);
}

// The board is drawn before the buttons act and the order line after them.
// Without pictures the dice and the texts are all that show.
TEST_F(ScreenTest, ClickFrameShowsTheOldBoardWithTheNewOrderLine) {
  WriteFile("art/list.txt", "c1\nc2\nc3\nc4\nc5\nc6\nc7\nc8\nc9\nc10\n");
  std::vector<Frame> board;
  ReplayOptions options;
  // Runs at each present. The phase test leaves out the title frames, and push_back copies the
  // frame, so every board frame is kept.
  options.onPresent = [&](const VirtualBackend& backend) {
    if (programPhase == ProgramPhase::Board) board.push_back(backend.LastFrame());
  };
  const ReplayResult result =
      RunScript("frames 2\nkey enter\nmove 680 750\nframes 1\ndown 1\nwait 100\nup 1\nframes 1\n", options);
  // The three are the frame before the press, the one in which the click acts, and the extra one
  // presented after the last frames step.
  ASSERT_EQ(board.size(), 3u);
  const Frame& before = board[0];
  const Frame& click = board[1];
  const Frame& after = board[2];
  // An empty order would make the order line comparison below prove very little.
  EXPECT_NE(result.order, "A.I. Output = ''");

  // The text is 16 rows high, so it covers rows 10 to 25 and the board comparisons start at row
  // 26.
  constexpr int kOrderTop = 10;
  constexpr int kOrderBottom = kOrderTop + 15;
  EXPECT_TRUE(SameRows(click, before, kOrderBottom + 1, kScreenHeight - 1)) << "old board";
  Canvas orderLine;
  orderLine.SetColor(250, 250, 250);
  orderLine.DrawText(result.order, 10, kOrderTop);
  EXPECT_TRUE(SameRows(click, CanvasPixels(orderLine), kOrderTop, kOrderBottom)) << "new order line";
  // Shows that the click really changed the board; otherwise the old board match above would hold
  // for any drawing order.
  EXPECT_FALSE(SameRows(after, click, kOrderBottom + 1, kScreenHeight - 1)) << "new board next";

  // The next frame is the whole board drawn from the state the click left.
  Cls();
  // The run happened in this process and left its state in globals, so the frame can be drawn
  // again from them. BuildOrderLine has to come before DrawOrderLine, which shows the line it
  // built.
  DrawBoard();
  DrawCommandLabels();
  BuildOrderLine();
  DrawOrderLine();
  EXPECT_TRUE(after == CanvasPixels(TheCanvas()));
}

struct ArtCase {
  const char* name;
  std::vector<std::pair<const char*, std::string>> files;  // path, bytes
  std::vector<const char*> folders;
};

// Covers art that is absent, art with unusable bytes, and folders standing where files are
// expected. The bytes for arrow.PNG are the PNG signature cut short after six of its eight bytes.
std::vector<ArtCase> BrokenArt() {
  return {
      {"NoArtFolder", {}, {}},
      {"EmptyArtFolder", {}, {"art"}},
      {"OnlyTheCommandList", {{"art/list.txt", "Attack\n"}}, {}},
      {"PicturesThatAreNotPictures",
       {{"art/blank.PNG", "not a picture"}, {"art/draw.PNG", ""}, {"art/arrow.PNG", "\x89PNG\r\n"}},
       {}},
      {"PicturesThatAreFolders", {}, {"art/blank.PNG", "art/draw.PNG", "art/arrow.PNG"}},
      {"WrongLetterCase", {}, {"art/BLANK.png"}},
  };
}

TEST_F(ScreenTest, MissingOrBrokenArtStillRuns) {
  for (const ArtCase& art : BrokenArt()) {
    SCOPED_TRACE(art.name);
    // All cases share one scratch folder, so art from the previous case must go first or it would
    // still be found.
    std::filesystem::remove_all("art");
    for (const char* folder : art.folders) std::filesystem::create_directories(folder);
    for (const auto& [path, bytes] : art.files) WriteFile(path, bytes);
    // The same script must give the same frame counts in every case, which shows that the art does
    // not affect the flow.
    const ReplayResult result = RunScript("frames 2\nkey enter\nframes 3\nkey escape\n");
    EXPECT_TRUE(result.programEnded);
    EXPECT_EQ(result.titleFrames, 2);
    EXPECT_EQ(result.boardFrames, 3);
    EXPECT_FALSE(backgroundPicture || trackPicture || markerPicture);
  }
}

// Two pictures that both failed to load do not count as the same. The reference comes from
// LoadPicture too, so this tells which file was loaded, not whether decoding is right.
bool SamePicture(const std::optional<Picture>& loaded, const std::filesystem::path& file) {
  const std::optional<Picture> direct = LoadPicture(file.string());
  return loaded && direct && loaded->width == direct->width && loaded->height == direct->height &&
         loaded->argb == direct->argb;
}

// Each file lands in its own variable, in the order blank, draw, arrow.
TEST_F(ScreenTest, PicturesLoadIntoTheirVariables) {
  const std::filesystem::path source = TUGDICE_ART_DIR;
  const char* names[] = {"blank.PNG", "draw.PNG", "arrow.PNG"};
  for (const char* name : names) {
    // GTEST_SKIP returns from the test, so the copies below run only when all three source files
    // exist.
    if (!std::filesystem::exists(source / name)) GTEST_SKIP() << "no default art in " << source;
  }
  // Shuffled, so that a mix-up of the three cannot pass by chance.
  WriteFile("art/.keep", "");
  // copy_file does not create folders, so the .keep file written above is what makes art exist.
  // After the three copies blank.PNG holds the arrow, draw.PNG the blank and arrow.PNG the draw
  // picture, so no name keeps its own content.
  std::filesystem::copy_file(source / "arrow.PNG", "art/blank.PNG");
  std::filesystem::copy_file(source / "blank.PNG", "art/draw.PNG");
  std::filesystem::copy_file(source / "draw.PNG", "art/arrow.PNG");
  RunScript("frames 1\n");
  EXPECT_TRUE(SamePicture(backgroundPicture, "art/blank.PNG"));
  EXPECT_TRUE(SamePicture(trackPicture, "art/draw.PNG"));
  EXPECT_TRUE(SamePicture(markerPicture, "art/arrow.PNG"));
}

}  // namespace
}  // namespace tug
