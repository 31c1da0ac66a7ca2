/*
 * Checks the glyph table and how Canvas draws text. Most drawing tests compare whole screens:
 * WithText draws on a fresh canvas, and SameCanvas or a pixel loop holds the result against a
 * second drawing that must look the same. One test compares the screen with the font's row bytes
 * directly, which anchors the others, as two equally wrong drawings would still match.
 */
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

#include "canvas.hpp"
#include "font.hpp"

namespace tug {
namespace {

bool SameCanvas(const Canvas& a, const Canvas& b) {
  return std::equal(a.Data(), a.Data() + kScreenWidth * kScreenHeight, b.Data());
}

Canvas WithText(std::string_view text, int x, int y) {
  Canvas canvas;
  canvas.DrawText(text, x, y);
  return canvas;
}

TEST(FontTest, EveryCodeFrom32To127HasAGlyphAndNoOtherDoes) {
  std::set<std::vector<std::uint8_t>> shapes;
  for (int code = 0; code < 256; ++code) {
    const std::uint8_t* rows = GlyphRows(static_cast<unsigned char>(code));
    if (code < 32 || code > 127) {
      EXPECT_EQ(rows, nullptr) << code;
      continue;
    }
    ASSERT_NE(rows, nullptr) << code;
    // Copies the glyph's rows so that the set compares shapes by content and not by pointer.
    const std::vector<std::uint8_t> shape(rows, rows + kGlyphHeight);
    const bool blank = std::all_of(shape.begin(), shape.end(), [](std::uint8_t r) { return r == 0; });
    EXPECT_EQ(blank, code == ' ') << "glyph " << code;
    // Legibility at the least: no two characters look the same.
    EXPECT_TRUE(shapes.insert(shape).second) << "glyph " << code << " repeats another";
  }
}

TEST(TextDrawTest, GlyphPixelsShowExactlyInTheColourAtTheCellCorner) {
  Canvas canvas;
  canvas.SetColor(250, 250, 250);
  canvas.DrawText("A", 10, 20);
  const std::uint8_t* rows = GlyphRows('A');
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const bool inCell = x >= 10 && x < 18 && y >= 20 && y < 36;
      // The high bit of a row byte is the leftmost pixel: x = 10 tests 0x80 and x = 17 tests 0x01.
      // inCell comes first, which keeps the row index within 0..15.
      const bool ink = inCell && (rows[y - 20] & (0x80 >> (x - 10))) != 0;
      ASSERT_EQ(canvas.Pixel(x, y), ink ? 0xFAFAFAu : 0u) << x << "," << y;
    }
  }
}

TEST(TextDrawTest, CharactersAdvanceEightPixelsWithoutWrapping) {
  // The third character would start at x 1024: it is not wrapped onto a
  // next line, only clipped away.
  Canvas expected;
  expected.DrawText("x", 1008, 0);
  expected.DrawText("M", 1016, 0);
  EXPECT_TRUE(SameCanvas(WithText("xMQ", 1008, 0), expected));
}

TEST(TextDrawTest, CodesWithoutAGlyphAreSkippedAndTakeNoRoom) {
  const Canvas reference = WithText("AB", 40, 40);
  // The literals are split before B because a hex escape would swallow it as another digit. The
  // explicit length 3 keeps what follows the NUL.
  const std::string equivalents[] = {std::string("A\x01" "B"), std::string("A\0B", 3), "\tA\nB\r",
                                     "A\x80\xff" "B", "\x1f" "AB\xc3\xa9", "\x9f" "AB"};
  for (const std::string& text : equivalents) {
    EXPECT_TRUE(SameCanvas(WithText(text, 40, 40), reference)) << "text of " << text.size() << " bytes";
  }
}

TEST(TextDrawTest, ReturnsWhereTheNextCharacterWouldGo) {
  Canvas canvas;
  EXPECT_EQ(canvas.DrawText("AB", 40, 0), 56);
  EXPECT_EQ(canvas.DrawText("A\x80\x01" "B", 40, 0), 56);  // skipped codes take no room
  EXPECT_EQ(canvas.DrawText("", -7, 0), -7);
  // 1000 characters would end at x = 8000, but the test asks only for a value at or past the right
  // edge. That also leaves room for INT_MAX, where adding a cell width would overflow an int.
  EXPECT_GE(canvas.DrawText(std::string(1000, 'x'), 0, 0), kScreenWidth);
  EXPECT_GE(canvas.DrawText("x", INT_MAX, 0), kScreenWidth);
}

TEST(TextDrawTest, TextIsClippedAtEveryEdge) {
  const std::string text = "Wg|_@";
  const Canvas reference = WithText(text, 100, 100);
  struct Place {
    int x, y;
  };
  // The text is 5 * 8 = 40 pixels wide and 16 high, so x = -37 leaves three columns on screen, y =
  // -15 the bottom row and y = 767 the top row.
  const Place places[] = {{-3, -5}, {-37, 300}, {1000, -15}, {990, 760}, {500, 767}, {1020, 400}};
  for (const Place& at : places) {
    const Canvas canvas = WithText(text, at.x, at.y);
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        // Maps a screen pixel to the same spot of the unclipped reference: for text at (-3, -5),
        // screen pixel (0, 0) is reference pixel (103, 105).
        const int rx = x - at.x + 100, ry = y - at.y + 100;
        const bool inReference = rx >= 0 && rx < kScreenWidth && ry >= 0 && ry < kScreenHeight;
        ASSERT_EQ(canvas.Pixel(x, y), inReference ? reference.Pixel(rx, ry) : 0u)
            << "text at " << at.x << "," << at.y << " pixel " << x << "," << y;
      }
    }
  }
}

TEST(TextDrawTest, FarOffTextDrawsNothingAndLongTextFromTheLeftAppears) {
  const std::string longText(100000, '#');
  const int places[][2] = {{INT_MIN, 0}, {INT_MAX, 0}, {0, INT_MIN}, {0, INT_MAX}, {0, -16}, {0, 768}};
  for (const auto& at : places) {
    EXPECT_TRUE(SameCanvas(WithText(longText, at[0], at[1]), Canvas())) << at[0] << "," << at[1];
  }
  // 100 characters from x = -400: the 51st is the first to start on screen.
  std::string numbered;
  // Codes 48 to 122 all have glyphs, so each character takes a cell and the 51st starts at -400 +
  // 50 * 8 = 0.
  for (int i = 0; i < 100; ++i) numbered += static_cast<char>('0' + i % 75);
  EXPECT_TRUE(SameCanvas(WithText(numbered, -400, 10), WithText(numbered.substr(50), 0, 10)));
}

}  // namespace
}  // namespace tug
