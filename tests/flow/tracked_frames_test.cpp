// The whole program with the default art on the virtual screen: every frame
// it presents while redrawing only what changed equals, pixel for pixel, the
// frame presented when every frame is drawn and presented whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "flow_support.hpp"
#include "platform.hpp"
#include "virtual_backend.hpp"

namespace tug::flowtest {
namespace {

struct PresentedFrames {
  std::vector<std::size_t> hashes;     // of each presented frame, in order
  std::vector<long long> changedArea;  // pixels each present was told had changed
  ReplayResult result;
};

long long Area(const std::vector<Rect>& rects) {
  long long area = 0;
  for (const Rect& r : rects) area += static_cast<long long>(r.w) * r.h;
  return area;
}

PresentedFrames RunPresenting(std::string_view script, bool tracking) {
  PresentedFrames frames;
  ReplayOptions options;
  options.onPresent = [&](const VirtualBackend& backend) {
    const std::vector<std::uint32_t>& pixels = backend.LastFrame();
    const std::string_view bytes(reinterpret_cast<const char*>(pixels.data()), pixels.size() * sizeof(pixels[0]));
    frames.hashes.push_back(std::hash<std::string_view>{}(bytes));
    frames.changedArea.push_back(Area(backend.LastChanged()));
  };
  SetDamageTracking(tracking);
  frames.result = RunScript(script, options);
  SetDamageTracking(true);
  return frames;
}

struct ScriptCase {
  const char* name;
  std::string script;
  friend void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }
};

// A click as the board loop sees it: held across a wait, released, then a few
// frames to show what it did.
std::string Click(int x, int y) {
  return "move " + std::to_string(x) + " " + std::to_string(y) + "\nframes 1\ndown 1\nwait 100\nup 1\nframes 3\n";
}
const std::string kEnterBoard = "frames 3\nkey enter\nframes 4\n";
const std::string kRoll = Click(500, 750);

const ScriptCase kScripts[] = {
    {"TitleAndIdleBoard", "frames 5\nkey enter\nframes 10\n"},
    {"Rolls", kEnterBoard + kRoll + kRoll + kRoll + "frames 3\n"},
    {"AutoThenReset", kEnterBoard + Click(680, 750) + "frames 2\n" + Click(370, 750) + "frames 2\n"},
    {"MinusAndPlusZones",
     kEnterBoard + Click(100, 660) + Click(100, 660) + Click(940, 140) + Click(940, 400) + Click(100, 270)},
    {"RollAutoZoneResetEscape",
     kEnterBoard + kRoll + Click(680, 750) + Click(940, 660) + Click(370, 750) + "frames 2\nkey escape\n"},
};

class WithDefaultArt : public InScratchFolder {
 protected:
  void SetUp() override {
    InScratchFolder::SetUp();
    std::filesystem::copy(TUGDICE_ART_DIR, Folder() / "art", std::filesystem::copy_options::recursive);
  }
};

class TrackedFrames : public WithDefaultArt, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(TrackedFrames, EqualFramesDrawnWholeAndSteadyFramesSendNothing) {
  const PresentedFrames tracked = RunPresenting(GetParam().script, true);
  const PresentedFrames whole = RunPresenting(GetParam().script, false);
  ASSERT_GT(tracked.hashes.size(), 5u);
  ASSERT_EQ(tracked.hashes.size(), whole.hashes.size());
  for (std::size_t i = 0; i < tracked.hashes.size(); ++i) EXPECT_EQ(tracked.hashes[i], whole.hashes[i]) << "frame " << i;
  EXPECT_EQ(tracked.result.dieFaces, whole.result.dieFaces);
  EXPECT_EQ(tracked.result.sliderValues, whole.result.sliderValues);

  constexpr long long kScreen = static_cast<long long>(kScreenWidth) * kScreenHeight;
  // The display opens black: the first frame, the title, sends its lines of text alone.
  EXPECT_GT(tracked.changedArea.front(), 0);
  EXPECT_LT(tracked.changedArea.front(), kScreen / 4) << "the first frame sends more than the title's text";
  for (const long long area : whole.changedArea) EXPECT_EQ(area, kScreen);
  // A frame the same as the one before sends nothing; one that differs sends something.
  for (std::size_t i = 1; i < tracked.hashes.size(); ++i) {
    if (tracked.hashes[i] == tracked.hashes[i - 1]) {
      EXPECT_EQ(tracked.changedArea[i], 0) << "frame " << i;
    } else {
      EXPECT_GT(tracked.changedArea[i], 0) << "frame " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(DefaultArt, TrackedFrames, ::testing::ValuesIn(kScripts),
                         [](const ::testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

// The frames of a roll differ from the board before only in places (dice,
// markers, order line), and send only those.
TEST_F(WithDefaultArt, ARollSendsLessThanHalfTheScreen) {
  const PresentedFrames tracked = RunPresenting(kEnterBoard + kRoll, true);
  constexpr std::size_t kRollFrames = 4;
  ASSERT_GT(tracked.changedArea.size(), kRollFrames);
  long long largest = 0;
  for (std::size_t i = tracked.changedArea.size() - kRollFrames; i < tracked.changedArea.size(); ++i) {
    largest = std::max(largest, tracked.changedArea[i]);
  }
  EXPECT_GT(largest, 0);
  EXPECT_LT(largest, static_cast<long long>(kScreenWidth) * kScreenHeight / 2);
}

}  // namespace
}  // namespace tug::flowtest
