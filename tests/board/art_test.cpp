// The default art as committed. Nothing the program draws marks its buttons
// and zones, so the background must frame each one exactly on the rectangle
// that the program tests for clicks; the track's stops must line up with the
// marker's tip; and the texts drawn over the board must stay readable.
#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "screen_fixture.hpp"
#include "text_file.hpp"

namespace tug::testing {
namespace {

struct HitRect {
  std::string name;
  int left, top, right, bottom;  // inclusive
};

// The three buttons and, for sliders 1 to 5, the minus and plus zones.
std::vector<HitRect> HitRects() {
  std::vector<HitRect> rects{{"Roll", 434, 731, 602, 766}, {"Auto", 621, 731, 751, 766}, {"Reset", 329, 731, 415, 766}};
  const std::array<std::pair<int, int>, kSliderCount> bands{{{651, 675}, {521, 545}, {391, 415}, {261, 285}, {131, 155}}};
  for (int k = 0; k < kSliderCount; ++k) {
    const auto [top, bottom] = bands[static_cast<std::size_t>(k)];
    const std::string slider = " of slider " + std::to_string(k + 1);
    rects.push_back({"minus" + slider, 90, top, 110, bottom});
    rects.push_back({"plus" + slider, 930, top, 950, bottom});
  }
  return rects;
}

bool IsPlus(const HitRect& r) { return r.name.starts_with("plus"); }
bool IsZone(const HitRect& r) { return IsPlus(r) || r.name.starts_with("minus"); }

const Picture& Art(const std::string& file) {
  static std::map<std::string, std::optional<Picture>> loaded;
  auto [it, fresh] = loaded.try_emplace(file);
  if (fresh) it->second = LoadPicture(std::string(TUG_ART_DIR) + "/" + file);
  if (!it->second) ADD_FAILURE() << file << " does not load";
  static const Picture kNone{};
  return it->second ? *it->second : kNone;
}

std::uint32_t ArgbAt(const Picture& p, int x, int y) {
  return p.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x)];
}
bool Opaque(const Picture& p, int x, int y) { return ArgbAt(p, x, y) >> 24 >= 128; }
Rgb ColourAt(const Picture& p, int x, int y) { return UnpackRgb(ArgbAt(p, x, y)); }

// The opaque runs of one row of a picture, as inclusive column ranges.
std::vector<std::pair<int, int>> OpaqueRuns(const Picture& p, int row) {
  std::vector<std::pair<int, int>> runs;
  for (int x = 0; x < p.width; ++x) {
    if (!Opaque(p, x, row)) continue;
    if (!runs.empty() && runs.back().second == x - 1) {
      runs.back().second = x;
    } else {
      runs.push_back({x, x});
    }
  }
  return runs;
}

// The rows of a picture that hold anything opaque: the first and the last.
std::pair<int, int> OpaqueRowSpan(const Picture& p) {
  int first = -1, last = -1;
  for (int y = 0; y < p.height; ++y) {
    if (OpaqueRuns(p, y).empty()) continue;
    if (first < 0) first = y;
    last = y;
  }
  return {first, last};
}

TEST(Art, BackgroundFillsTheScreen) {
  const Picture& bg = Art("blank.PNG");
  EXPECT_EQ(bg.width, kScreenWidth);
  EXPECT_EQ(bg.height, kScreenHeight);
}

// Each button and zone has a one-pixel frame of one colour on the edge pixels
// of its hit rectangle, and that colour appears nowhere in the ring just outside.
TEST(Art, EveryButtonAndZoneIsFramedOnItsHitRectangle) {
  const Picture& bg = Art("blank.PNG");
  ASSERT_EQ(bg.width, kScreenWidth);
  ASSERT_EQ(bg.height, kScreenHeight);
  for (const HitRect& r : HitRects()) {
    SCOPED_TRACE(r.name);
    const Rgb frame = ColourAt(bg, r.left, r.top);
    int inside = 0;
    for (int y = r.top - 1; y <= r.bottom + 1; ++y) {
      for (int x = r.left - 1; x <= r.right + 1; ++x) {
        const bool outside = x < r.left || x > r.right || y < r.top || y > r.bottom;
        const bool edge = !outside && (x == r.left || x == r.right || y == r.top || y == r.bottom);
        if (outside) {
          ASSERT_NE(ColourAt(bg, x, y), frame) << "frame colour outside at " << x << ", " << y;
        } else if (edge) {
          ASSERT_EQ(ColourAt(bg, x, y), frame) << "frame broken at " << x << ", " << y;
          ASSERT_TRUE(Opaque(bg, x, y));
        } else {
          inside += ColourAt(bg, x, y) != frame ? 1 : 0;
        }
      }
    }
    EXPECT_GT(inside, 0) << "nothing inside the frame";
  }
}

// Both signs have a bar through the zone's centre; only the plus has a stroke
// above it.
TEST(Art, ZonesShowTheirSigns) {
  const Picture& bg = Art("blank.PNG");
  ASSERT_EQ(bg.width, kScreenWidth);
  for (const HitRect& r : HitRects()) {
    if (!IsZone(r)) continue;
    SCOPED_TRACE(r.name);
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    const Rgb ink = ColourAt(bg, cx, cy);
    EXPECT_EQ(ColourAt(bg, cx - 4, cy), ink);
    EXPECT_EQ(ColourAt(bg, cx + 4, cy), ink);
    EXPECT_NE(ColourAt(bg, cx - 4, cy - 4), ink);
    EXPECT_EQ(ColourAt(bg, cx, cy - 4) == ink, IsPlus(r));
  }
}

// The track is drawn at (49, top) and the marker at (105 + 57 x value, top + 75).
// The track's lowest row holds one pin per stop, centred where the marker's tip
// (the single run of its highest row) stands at that value, just above it.
TEST(Art, TrackStopsLineUpWithTheMarkerTip) {
  const Picture& track = Art("draw.PNG");
  const Picture& marker = Art("arrow.PNG");
  const auto [markerTop, markerBottom] = OpaqueRowSpan(marker);
  const auto [trackTop, trackBottom] = OpaqueRowSpan(track);
  ASSERT_GE(markerTop, 0);
  ASSERT_GE(trackTop, 0);

  const std::vector<std::pair<int, int>> tip = OpaqueRuns(marker, markerTop);
  ASSERT_EQ(tip.size(), 1u);
  const int gap = (75 + markerTop) - trackBottom;
  EXPECT_GE(gap, 1) << "the marker's tip overlaps the track";
  EXPECT_LE(gap, 3) << "the marker's tip is far from the track";

  const std::vector<std::pair<int, int>> pins = OpaqueRuns(track, trackBottom);
  ASSERT_EQ(pins.size(), 15u);
  for (int value = 0; value < 15; ++value) {
    const auto [first, last] = pins[static_cast<std::size_t>(value)];
    // Doubled screen x of the centres, to stay in whole numbers.
    const int pinCentre2 = first + last + 2 * 49;
    const int tipCentre2 = tip[0].first + tip[0].second + 2 * (105 + 57 * value);
    EXPECT_EQ(pinCentre2, tipCentre2) << "value " << value;
  }
}

// Whatever the sliders show, the tracks, markers and dice leave every button
// and zone as the background draws it, and the places of the labels and the
// order line dark enough for the near-white text drawn over them.
class ArtOnBoard : public ScreenTest {};

TEST_F(ArtOnBoard, LeavesButtonsZonesAndTextPlacesClear) {
  backgroundPicture = Art("blank.PNG");
  trackPicture = Art("draw.PNG");
  markerPicture = Art("arrow.PNG");
  ASSERT_EQ(backgroundPicture->width, kScreenWidth);
  ASSERT_EQ(backgroundPicture->height, kScreenHeight);
  const std::vector<HitRect> rects = HitRects();

  struct Area {
    int left, top, right, bottom;
  };
  std::vector<Area> textAreas{{10, 10, kScreenWidth - 1, 25}};
  for (int k = 0; k < kSliderCount; ++k) {
    const int y = 60 + 130 * (kSliderCount - 1 - k);
    textAreas.push_back({49, y, 49 + 26 * 8 - 1, y + 15});
    textAreas.push_back({809, y, 809 + 26 * 8 - 1, y + 15});
  }

  for (const std::int32_t value : {0, 1, 7, 13, 14}) {
    SCOPED_TRACE(value);
    for (Slider& slider : sliders) slider.value = value;
    Cls();
    SetColor(255, 255, 255);
    DrawBoard();
    for (const HitRect& r : rects)
      for (int y = r.top; y <= r.bottom; ++y)
        for (int x = r.left; x <= r.right; ++x)
          ASSERT_EQ(At(x, y), ColourAt(*backgroundPicture, x, y)) << r.name << " covered at " << x << ", " << y;
    for (const Area& a : textAreas)
      for (int y = a.top; y <= a.bottom; ++y)
        for (int x = a.left; x <= a.right; ++x) {
          const Rgb c = At(x, y);
          ASSERT_LE(std::max({c.r, c.g, c.b}), 100) << "too light under text at " << x << ", " << y;
        }
  }
}

TEST(Art, CommandListHoldsTenShortAsciiCommands) {
  const auto file = TextFile::Open(std::string(TUG_ART_DIR) + "/list.txt");
  ASSERT_NE(file, nullptr);
  std::vector<std::string> lines;
  while (!file->Eof()) lines.push_back(file->ReadLine());
  ASSERT_EQ(lines.size(), 10u);
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(line.empty());
    EXPECT_LE(line.size(), 26u) << "longer than a label shows";
    EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](char c) { return c >= 32 && c < 127; }));
  }
}

}  // namespace
}  // namespace tug::testing
