/*
 * Draws on a Canvas, reads the whole screen back and compares it with pixels worked out apart from
 * the drawing code. Lit gathers the pixels that are not black, row by row, so an expected list
 * must come in the same order: Box and the nested loops build it that way, and Sorted brings the
 * hand-written line cases into it. A new canvas starts black with white as its colour, and each
 * drawing case gets its own, so pixels from an earlier case are not counted. The last tests lend
 * the canvas memory held in a vector and compare that memory directly with the expected pixels.
 */
#include "canvas.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ostream>
#include <utility>
#include <vector>

#include "picture.hpp"

namespace tug {
namespace {

struct Point {
  int x, y;
  friend bool operator==(const Point&, const Point&) = default;
  // Rows are compared before columns, which is the order of Lit's scan: (5,0) comes before (0,1).
  friend bool operator<(const Point& a, const Point& b) { return std::pair(a.y, a.x) < std::pair(b.y, b.x); }
  // GoogleTest finds this by argument-dependent lookup and uses it to print the points of a list
  // that does not match.
  friend void PrintTo(const Point& p, std::ostream* os) { *os << "(" << p.x << "," << p.y << ")"; }
};

// Every pixel that is not black, row by row.
std::vector<Point> Lit(const Canvas& canvas) {
  std::vector<Point> lit;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      // A pixel drawn in black cannot be told from an untouched one here, so a test that relies on
      // this list has to draw in another colour.
      if (canvas.Pixel(x, y) != 0) lit.push_back({x, y});
    }
  }
  return lit;
}

// Does no clipping of its own, so the tables pass the part that is left on the screen. A zero or
// negative size gives an empty list.
std::vector<Point> Box(int x, int y, int w, int h) {
  std::vector<Point> points;
  for (int row = y; row < y + h; ++row) {
    for (int col = x; col < x + w; ++col) points.push_back({col, row});
  }
  return points;
}

// Line cases are written from start to end, which may run right to left or upwards. The canvas
// shows only which pixels are lit, not the order they were drawn in, so the order is dropped
// before comparing.
std::vector<Point> Sorted(std::vector<Point> points) {
  std::sort(points.begin(), points.end());
  return points;
}

TEST(CanvasTest, StartsBlackWithWhiteColourAndClsKeepsTheColour) {
  Canvas canvas;
  EXPECT_TRUE(Lit(canvas).empty());
  EXPECT_EQ(canvas.Color(), (Rgb{255, 255, 255}));
  canvas.SetColor(1, 2, 3);
  // Fills the screen with a colour other than black first; otherwise the check after Cls would
  // pass even if Cls did nothing.
  canvas.DrawRect(0, 0, kScreenWidth, kScreenHeight);
  canvas.Cls();
  EXPECT_TRUE(Lit(canvas).empty());
  EXPECT_EQ(canvas.Color(), (Rgb{1, 2, 3}));
}

// Out-of-range values go to the nearest limit, so 300 becomes 255 and -5 becomes 0. Keeping only
// the low eight bits would give 44 and 251 instead.
TEST(CanvasTest, SetColorClampsEachChannel) {
  struct Case {
    int r, g, b;
    Rgb expected;
  };
  const Case cases[] = {
      {-5, 300, 128, {0, 255, 128}},
      {INT_MIN, INT_MAX, 0, {0, 255, 0}},
      {255, 0, 256, {255, 0, 255}},
  };
  Canvas canvas;
  for (const Case& c : cases) {
    canvas.SetColor(c.r, c.g, c.b);
    EXPECT_EQ(canvas.Color(), c.expected) << c.r << "," << c.g << "," << c.b;
  }
}

TEST(CanvasTest, RectFillsExactlyItsColumnsAndRowsInTheColour) {
  Canvas canvas;
  canvas.SetColor(150, 0, 0);
  canvas.DrawRect(10, 20, 3, 2);
  EXPECT_EQ(Lit(canvas), Box(10, 20, 3, 2));
  // 150 is 0x96, and red sits in the highest of the three colour bytes; the byte above it reads as
  // zero.
  EXPECT_EQ(canvas.Pixel(10, 20), 0x960000u);
}

TEST(CanvasTest, RectIsClippedAtEveryEdgeWhateverItsArguments) {
  struct Case {
    int x, y, w, h;
    std::vector<Point> expected;
  };
  // A box at x = -2 and 4 wide spans columns -2 to 1, which leaves columns 0 and 1. With x = 1000
  // and a width of INT_MAX the right edge does not fit in an int, yet columns 1000 to 1023 must be
  // filled. INT_MIN plus INT_MAX is -1, so that box ends before the screen begins.
  const Case cases[] = {
      {-2, 5, 4, 3, Box(0, 5, 2, 3)},
      {1022, 5, 4, 3, Box(1022, 5, 2, 3)},
      {5, -2, 3, 4, Box(5, 0, 3, 2)},
      {5, 766, 3, 4, Box(5, 766, 3, 2)},
      {1000, 700, INT_MAX, INT_MAX, Box(1000, 700, 24, 68)},
      {-1, -1, INT_MAX, INT_MAX, Box(0, 0, kScreenWidth, kScreenHeight)},
      {-5, 0, 5, 5, {}},
      {1024, 0, 5, 5, {}},
      {0, 768, 5, 5, {}},
      {5, 5, 0, 5, {}},
      {5, 5, 5, 0, {}},
      {5, 5, -3, 5, {}},
      {5, 5, 5, INT_MIN, {}},
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX, {}},
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX, {}},
      {INT_MIN, 0, INT_MIN, 5, {}},
  };
  for (const Case& c : cases) {
    Canvas canvas;
    canvas.DrawRect(c.x, c.y, c.w, c.h);
    EXPECT_EQ(Lit(canvas), c.expected) << c.x << "," << c.y << "," << c.w << "," << c.h;
  }
}

TEST(CanvasTest, LineLeavesOutItsEndPixelUnlessAsked) {
  struct Case {
    int x1, y1, x2, y2;
    bool lastPixel;
    std::vector<Point> expected;
  };
  // The pixel left out is the one at the second end, whichever way the line runs: (4,1) to (1,1)
  // lacks (1,1), not (4,1). A line whose ends coincide is therefore one pixel with the flag and
  // nothing without it.
  const Case cases[] = {
      {1, 1, 4, 1, false, {{1, 1}, {2, 1}, {3, 1}}},
      {1, 1, 4, 1, true, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
      {4, 1, 1, 1, false, {{4, 1}, {3, 1}, {2, 1}}},
      {2, 2, 2, 5, false, {{2, 2}, {2, 3}, {2, 4}}},
      {2, 2, 2, 5, true, {{2, 2}, {2, 3}, {2, 4}, {2, 5}}},
      {2, 5, 2, 2, true, {{2, 5}, {2, 4}, {2, 3}, {2, 2}}},
      {0, 0, 3, 3, false, {{0, 0}, {1, 1}, {2, 2}}},
      {0, 0, 3, 3, true, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {3, 0, 0, 3, true, {{3, 0}, {2, 1}, {1, 2}, {0, 3}}},
      // Slope one half: the halves round away from the start.
      {0, 0, 4, 2, true, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
      {0, 0, 2, 4, false, {{0, 0}, {1, 1}, {1, 2}, {2, 3}}},
      {5, 5, 5, 5, true, {{5, 5}}},
      {5, 5, 5, 5, false, {}},
  };
  for (const Case& c : cases) {
    Canvas canvas;
    canvas.DrawLine(c.x1, c.y1, c.x2, c.y2, c.lastPixel);
    EXPECT_EQ(Lit(canvas), Sorted(c.expected))
        << "(" << c.x1 << "," << c.y1 << ")-(" << c.x2 << "," << c.y2 << ") last " << c.lastPixel;
  }
}

TEST(CanvasTest, LineIsClippedWhateverItsEnds) {
  std::vector<Point> diagonal;
  // Stops at (767,767) because the screen has fewer rows than columns; the list is already in
  // Lit's order.
  for (int i = 0; i < kScreenHeight; ++i) diagonal.push_back({i, i});
  struct Case {
    int x1, y1, x2, y2;
    std::vector<Point> expected;
  };
  // The span from INT_MIN to INT_MAX is 4294967295, too large for an int, and stepping through it
  // pixel by pixel would take over four billion steps. From -1000 to 10 with the end pixel,
  // columns 0 to 10 remain, hence a width of 11.
  const Case cases[] = {
      {-10, 5, 2000, 5, Box(0, 5, kScreenWidth, 1)},
      {INT_MIN, 0, INT_MAX, 0, Box(0, 0, kScreenWidth, 1)},
      {INT_MAX, 767, INT_MIN, 767, Box(0, 767, kScreenWidth, 1)},
      {5, INT_MIN, 5, INT_MAX, Box(5, 0, 1, kScreenHeight)},
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX, diagonal},
      {-1000, 100, 10, 100, Box(0, 100, 11, 1)},
      {INT_MIN, INT_MAX, INT_MIN, INT_MIN, {}},
      {-5, -5, -1, -1, {}},
  };
  for (const Case& c : cases) {
    Canvas canvas;
    canvas.DrawLine(c.x1, c.y1, c.x2, c.y2, true);
    EXPECT_EQ(Lit(canvas), c.expected) << "(" << c.x1 << "," << c.y1 << ")-(" << c.x2 << "," << c.y2 << ")";
  }
}

// Long lines of every direction that cross the screen: each lit pixel lies
// within half a pixel of the true line, and each column (or row, for steep
// lines) that the line crosses well inside the screen holds exactly one.
TEST(CanvasTest, ClippedLinesStayOnTheTrueLine) {
  struct Line {
    // Held as long long so that the differences taken below do not overflow; each value still fits
    // the int that DrawLine is given.
    long long x1, y1, x2, y2;
  };
  const Line lines[] = {
      {-300, -50, 1500, 900},     {1500, 900, -300, -50},       {-100, 800, 1200, -30},
      {400, -900, 600, 1700},     {600, 1700, 400, -900},       {-5000, 300, 5000, 301},
      {INT_MIN, -7, INT_MAX, 700}, {30, INT_MIN, 900, INT_MAX}, {INT_MAX, INT_MIN, INT_MIN, INT_MAX},
  };
  for (const Line& l : lines) {
    Canvas canvas;
    canvas.DrawLine(static_cast<int>(l.x1), static_cast<int>(l.y1), static_cast<int>(l.x2),
                    static_cast<int>(l.y2), false);
    // The axis with the longer span is the major one, and a tie goes to x, as in the last line of
    // the table. Ends are not swapped, so majorDelta is negative for lines that run backwards. It
    // must not be zero, because it is a divisor further down.
    const bool xMajor = std::llabs(l.x2 - l.x1) >= std::llabs(l.y2 - l.y1);
    const long long majorStart = xMajor ? l.x1 : l.y1, majorEnd = xMajor ? l.x2 : l.y2;
    const long long minorStart = xMajor ? l.y1 : l.x1, minorEnd = xMajor ? l.y2 : l.x2;
    const long long majorDelta = majorEnd - majorStart, minorDelta = minorEnd - minorStart;
    // 2 * |minor - ideal| * |majorDelta|, in exact integers.
    const auto twiceError = [&](long long major, long long minor) {
      // The products can reach about 2 to the power 64 with ends at the limits of int, which is
      // more than a long long holds. The __extension__ keyword keeps pedantic builds from warning
      // about the type.
      __extension__ using Int128 = __int128;
      const Int128 e = Int128{2} * (minor - minorStart) * majorDelta - Int128{2} * (major - majorStart) * minorDelta;
      return e < 0 ? -e : e;
    };
    std::vector<int> perMajor(xMajor ? kScreenWidth : kScreenHeight, 0);
    for (const Point& p : Lit(canvas)) {
      const int major = xMajor ? p.x : p.y, minor = xMajor ? p.y : p.x;
      // Half a pixel of error, scaled by 2 * |majorDelta|, is exactly |majorDelta|. For the line
      // from (-5000,300) to (5000,301) the ideal row at column 0 is 300.5; rows 300 and 301 both
      // give 10000 against a limit of 10000, so either choice passes a tie.
      EXPECT_LE(twiceError(major, minor), std::llabs(majorDelta)) << p.x << "," << p.y;
      ++perMajor[major];
    }
    const int minorLimit = xMajor ? kScreenHeight : kScreenWidth;
    for (int major = 0; major < static_cast<int>(perMajor.size()); ++major) {
      const double t = static_cast<double>(major - majorStart) / static_cast<double>(majorDelta);
      const double ideal = static_cast<double>(minorStart) + t * static_cast<double>(minorDelta);
      // t stops short of 1 because the end pixel is not drawn. Near the screen's edge, rounding
      // may put the pixel just outside, so there at most one is demanded; the margin of a pixel
      // also absorbs the inexactness of the doubles.
      const bool wellInside = t >= 0 && t < 1 && ideal >= 1 && ideal <= minorLimit - 2;
      if (wellInside) {
        EXPECT_EQ(perMajor[major], 1) << "line from " << l.x1 << "," << l.y1 << " at " << major;
      } else {
        EXPECT_LE(perMajor[major], 1) << "line from " << l.x1 << "," << l.y1 << " at " << major;
      }
    }
  }
}

// The box less the corner pixel and its two neighbours along the box's edges,
// at each of the four corners.
std::vector<Point> BoxLessCorners(int x, int y, int size) {
  const int last = size - 1;
  std::vector<Point> missing;
  // Each pair holds a corner's offset and the step that leads inwards from it. For size 8 the
  // right-hand top corner drops (7,0), (6,0) and (7,1). The size must be at least 4, or
  // neighbouring corners would share pixels.
  for (const auto& [cx, sx] : {std::pair{0, 1}, std::pair{last, -1}}) {
    for (const auto& [cy, sy] : {std::pair{0, 1}, std::pair{last, -1}}) {
      missing.push_back({x + cx, y + cy});
      missing.push_back({x + cx + sx, y + cy});
      missing.push_back({x + cx, y + cy + sy});
    }
  }
  std::vector<Point> points;
  for (const Point& p : Box(x, y, size, size)) {
    if (std::find(missing.begin(), missing.end(), p) == missing.end()) points.push_back(p);
  }
  return points;
}

TEST(CanvasTest, CirclesOfSizeEightAndSevenLoseThreePixelsAtEachCorner) {
  // The counts are the full square less twelve pixels, 64 - 12 and 49 - 12, and so check the
  // helper as well as the canvas.
  for (const auto& [size, count] : {std::pair{8, 52}, std::pair{7, 37}}) {
    Canvas canvas;
    canvas.SetColor(250, 250, 250);
    canvas.DrawOval(16, 29, size, size);
    const std::vector<Point> lit = Lit(canvas);
    EXPECT_EQ(lit.size(), static_cast<std::size_t>(count)) << size;
    EXPECT_EQ(lit, BoxLessCorners(16, 29, size)) << size;
    EXPECT_EQ(canvas.Pixel(16 + size / 2, 29 + size / 2), 0xFAFAFAu);
  }
}

// The covering rule written out pixel by pixel: the centre of the pixel lies
// inside or on the ellipse inscribed in the box.
bool Covered(long long px, long long py, long long x, long long y, long long w, long long h) {
  // Distances from the centre are doubled to stay whole numbers, since pixel centres lie at
  // halves. In an 8 x 8 box at the origin, pixel (0,2) has dx = -7 and dy = -3, and 49 + 9 is
  // within 64; pixel (0,1) gives 49 + 25 and falls outside.
  const long long dx = 2 * px + 1 - (2 * x + w);
  const long long dy = 2 * py + 1 - (2 * y + h);
  // The ellipse equation multiplied through by both squared sizes, which avoids division. Squaring
  // loses the sign of w and h, so the rule holds only for positive sizes.
  return dx * dx * h * h + dy * dy * w * w <= w * w * h * h;
}

TEST(CanvasTest, OvalsCoverExactlyThePixelsWhoseCentresLieInside) {
  struct Box4 {
    int x, y, w, h;
  };
  // The later boxes overhang the screen, one or two edges at a time. The expected list is built
  // from screen pixels alone, so it is clipped without any extra step.
  const Box4 boxes[] = {{3, 3, 1, 1},     {3, 3, 2, 1},       {10, 10, 16, 4},  {10, 10, 5, 13},
                        {100, 50, 41, 41}, {100, 50, 300, 77}, {-20, -9, 60, 30}, {1000, 740, 51, 50},
                        {-300, 200, 1700, 333}, {200, -400, 500, 1600}};
  for (const Box4& b : boxes) {
    Canvas canvas;
    canvas.DrawOval(b.x, b.y, b.w, b.h);
    std::vector<Point> expected;
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        if (Covered(x, y, b.x, b.y, b.w, b.h)) expected.push_back({x, y});
      }
    }
    EXPECT_EQ(Lit(canvas), expected) << b.x << "," << b.y << "," << b.w << "," << b.h;
  }
}

TEST(CanvasTest, OvalsWithExtremeArgumentsStayOnScreen) {
  struct Case {
    int x, y, w, h;
    std::size_t lit;
  };
  const std::size_t all = static_cast<std::size_t>(kScreenWidth) * kScreenHeight;
  // Only counts are compared, because the products in Covered would overflow at these sizes. The
  // first oval has its centre at (5000,5000) and a radius of 10000, while the farthest screen
  // pixel, (0,0), is about 7071 away, so the whole screen is lit.
  const Case cases[] = {
      {-5000, -5000, 20000, 20000, all},
      {INT_MIN / 2, INT_MIN / 2, INT_MAX, INT_MAX, all},
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0},
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX, 0},
      {0, 0, 0, 10, 0},
      {0, 0, 10, -1, 0},
      {0, 0, INT_MIN, INT_MIN, 0},
  };
  for (const Case& c : cases) {
    Canvas canvas;
    canvas.DrawOval(c.x, c.y, c.w, c.h);
    EXPECT_EQ(Lit(canvas).size(), c.lit) << c.x << "," << c.y << "," << c.w << "," << c.h;
  }
}

// Does not check that the number of pixels matches the size, which lets a later test build
// malformed pictures.
Picture MakePicture(int width, int height, std::vector<std::uint32_t> argb) {
  return Picture{width, height, std::move(argb)};
}

TEST(CanvasTest, PictureAlphaBelow128IsSkippedAndFrom128IsOpaque) {
  Canvas canvas;
  canvas.SetColor(0, 0, 200);
  canvas.DrawRect(0, 0, 10, 1);
  // Pictures are tinted by the current colour, so it goes back to white before the picture is
  // drawn; the blue would otherwise remove its red and green.
  canvas.SetColor(255, 255, 255);
  canvas.DrawPicture(MakePicture(4, 1, {0x00102030, 0x7F102030, 0x80102030, 0xFF102030}), 2, 0);
  // The picture starts at column 2. Its alphas 0x00 and 0x7F leave the blue showing at columns 2
  // and 3, while 0x80 and 0xFF replace it fully at columns 4 and 5, with no blending.
  const std::uint32_t expected[] = {0xC8, 0xC8, 0xC8, 0xC8, 0x102030, 0x102030, 0xC8};
  for (int x = 0; x < 7; ++x) EXPECT_EQ(canvas.Pixel(x, 0), expected[x]) << x;
}

TEST(CanvasTest, PicturesAreTintedByChannelTimesColourOver255) {
  struct Case {
    std::uint8_t channel, colour, shown;
  };
  // The quotient is rounded down: 254 * 254 / 255 is just over 253 and gives 253, and 1 * 254 /
  // 255 gives 0. Dividing by 256 instead would turn 255 under 255 into 254.
  const Case cases[] = {{255, 250, 250}, {255, 255, 255}, {254, 254, 253}, {128, 128, 64},
                        {1, 254, 0},     {200, 0, 0},     {0, 255, 0},     {100, 128, 50}};
  for (const Case& c : cases) {
    Canvas canvas;
    // Red and blue carry the tested pair, while green stays at full strength, so its 0x7F must
    // come through unchanged.
    canvas.SetColor(c.colour, 255, c.colour);
    const std::uint32_t pixel = 0xFF000000u | (std::uint32_t{c.channel} << 16) | 0x7F00u | c.channel;
    canvas.DrawPicture(MakePicture(1, 1, {pixel}), 0, 0);
    EXPECT_EQ(UnpackRgb(canvas.Pixel(0, 0)), (Rgb{c.shown, 0x7F, c.shown}))
        << int{c.channel} << " under " << int{c.colour};
  }
}

TEST(CanvasTest, PictureIsClippedAtEveryEdge) {
  std::vector<std::uint32_t> argb;
  // Nine different values, none of them black: a pixel taken from the wrong place in the picture
  // shows, and each one drawn is counted by Lit.
  for (std::uint32_t i = 1; i <= 9; ++i) argb.push_back(0xFF000000u | i);
  const Picture picture = MakePicture(3, 3, argb);
  const Point places[] = {{-1, -1}, {1022, -1}, {-1, 766}, {1022, 766}, {-2, 300}, {500, -2}};
  for (const Point& at : places) {
    Canvas canvas;
    canvas.DrawPicture(picture, at.x, at.y);
    std::size_t drawn = 0;
    for (int y = at.y; y < at.y + 3; ++y) {
      for (int x = at.x; x < at.x + 3; ++x) {
        const bool onScreen = x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight;
        if (!onScreen) continue;
        ++drawn;
        // Clipping must skip source pixels, not shift them: with the picture at (-1,-1), screen
        // pixel (0,0) shows index 1 * 3 + 1 = 4, whose value is 5.
        EXPECT_EQ(canvas.Pixel(x, y), argb[(y - at.y) * 3 + (x - at.x)] & 0xFFFFFFu) << x << "," << y;
      }
    }
    EXPECT_EQ(Lit(canvas).size(), drawn) << at.x << "," << at.y;
  }
}

TEST(CanvasTest, PictureFarOffOrMalformedDrawsNothing) {
  const Picture opaque = MakePicture(2, 2, std::vector<std::uint32_t>(4, 0xFFFFFFFF));
  // Besides the limits of int, (-2,0) and (1024,0) put the 2 x 2 picture exactly against the
  // screen's edge from outside.
  const Point places[] = {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, 0}, {0, INT_MAX}, {-2, 0}, {1024, 0}};
  for (const Point& at : places) {
    Canvas canvas;
    canvas.DrawPicture(opaque, at.x, at.y);
    EXPECT_TRUE(Lit(canvas).empty()) << at.x << "," << at.y;
  }
  // The first claims nine pixels but holds four, so drawing by its stated size would read past the
  // end of the vector.
  const Picture malformed[] = {MakePicture(3, 3, std::vector<std::uint32_t>(4, 0xFFFFFFFF)),
                               MakePicture(-2, 2, std::vector<std::uint32_t>(4, 0xFFFFFFFF)),
                               MakePicture(0, 0, {})};
  for (const Picture& picture : malformed) {
    Canvas canvas;
    canvas.DrawPicture(picture, 0, 0);
    EXPECT_TRUE(Lit(canvas).empty()) << picture.width << "x" << picture.height;
  }
}

// Memory a canvas can be lent: a screen's worth of pixels, filled with a
// pattern so that a move that forgot to carry the pixels over shows.
std::vector<std::uint32_t> LendableMemory() {
  return std::vector<std::uint32_t>(std::size_t{kScreenWidth} * kScreenHeight, 0x00ABCDEFu);
}

std::vector<std::uint32_t> PixelsOf(const Canvas& canvas) {
  // Reads through Pixel, so it works wherever the canvas lives. The rows follow each other without
  // gaps, the layout that lent memory is expected to have.
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) pixels.push_back(canvas.Pixel(x, y));
  }
  return pixels;
}

// Sets its own colours, so the result does not depend on the colour before it, but it does not
// clear the screen. The text lies in the bottom rows, where a move that stopped short would lose
// it.
void DrawSample(Canvas& canvas) {
  canvas.SetColor(30, 60, 90);
  canvas.DrawRect(10, 20, 300, 40);
  canvas.SetColor(200, 100, 0);
  canvas.DrawOval(500, 300, 81, 61);
  canvas.DrawText("moved", 0, 752);
}

// Wherever its pixels live, a canvas shows the same picture: each move
// carries every pixel over, and drawing lands in the memory it lives in.
TEST(CanvasTest, MovingBetweenMemoriesCarriesEveryPixel) {
  Canvas reference;
  DrawSample(reference);
  const std::vector<std::uint32_t> expected = PixelsOf(reference);

  struct Case {
    const char* name;
    bool drawBeforeMove;
  };
  for (const Case& c : {Case{"drawn, then moved in", true}, Case{"moved in black, then drawn", false}}) {
    Canvas canvas;
    // Declared after the canvas and so destroyed before it; the canvas is moved out of both lent
    // vectors before the loop body ends.
    std::vector<std::uint32_t> memory = LendableMemory();
    if (c.drawBeforeMove) DrawSample(canvas);
    canvas.MoveTo(memory.data());
    EXPECT_TRUE(canvas.LivesIn(memory.data())) << c.name;
    if (!c.drawBeforeMove) {
      // Black has to be carried over too: the pattern must be overwritten with zeros even though
      // nothing was drawn yet.
      EXPECT_EQ(memory, std::vector<std::uint32_t>(memory.size(), 0u)) << c.name << ": a black canvas moved in";
      DrawSample(canvas);
    }
    EXPECT_EQ(memory, expected) << c.name << ": the lent memory holds the picture";
    EXPECT_EQ(canvas.Data(), memory.data()) << c.name;

    // Into other lent memory, then back into its own.
    std::vector<std::uint32_t> other = LendableMemory();
    canvas.MoveTo(other.data());
    EXPECT_EQ(other, expected) << c.name;
    // A null pointer sends the canvas back to pixels of its own, and the picture comes along.
    canvas.MoveTo(nullptr);
    EXPECT_FALSE(canvas.LivesIn(other.data())) << c.name;
    EXPECT_EQ(PixelsOf(canvas), expected) << c.name;
    // Left memory is no longer drawn on.
    canvas.Cls();
    EXPECT_EQ(other, expected) << c.name << ": memory left behind was drawn on";
    EXPECT_EQ(memory, expected) << c.name;
  }
}

// Copies of a lent canvas have pixels of their own; a copy assigned to a lent
// canvas leaves the lent memory as it was.
TEST(CanvasTest, CopiesOfALentCanvasOwnTheirPixels) {
  Canvas lent;
  std::vector<std::uint32_t> memory = LendableMemory();
  lent.MoveTo(memory.data());
  DrawSample(lent);
  // A snapshot by value, against which the lent memory is checked after the copy and the
  // assignment.
  const std::vector<std::uint32_t> drawn = memory;

  Canvas copy(lent);
  EXPECT_FALSE(copy.LivesIn(memory.data()));
  EXPECT_EQ(PixelsOf(copy), drawn);
  copy.Cls();
  EXPECT_EQ(memory, drawn) << "clearing the copy cleared the lent memory";

  Canvas blank;
  // Assignment replaces the pixels and the colour and ends the loan, without writing through to
  // the memory the canvas lived in.
  lent = blank;
  EXPECT_FALSE(lent.LivesIn(memory.data()));
  EXPECT_TRUE(Lit(lent).empty());
  EXPECT_EQ(memory, drawn);
  // DrawSample left (200,100,0) in effect, so equality with the blank canvas's white shows that
  // the colour was assigned too.
  EXPECT_EQ(lent.Color(), blank.Color());
}

}  // namespace
}  // namespace tug
