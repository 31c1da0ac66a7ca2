// The whole program with the default art: a click at the centre of each
// button and zone, as the background draws them, does what that button or
// zone does. Runs tugdice-replay in the source folder, where it reads ./art.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Report = std::map<std::string, std::string>;

// Runs the script and returns the "name: value" lines that the tool prints.
Report Replay(const std::string& script) {
  char path[] = "/tmp/tugdice-clicks-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) {
    ADD_FAILURE() << "no temporary file";
    return {};
  }
  close(fd);
  std::ofstream(path) << script;
  const std::string command = std::string("cd '") + TUG_SOURCE_DIR + "' && '" + TUG_REPLAY + "' '" + path + "'";
  Report report;
  if (FILE* out = popen(command.c_str(), "r")) {
    char line[4096];
    while (std::fgets(line, sizeof line, out) != nullptr) {
      std::string text(line);
      if (!text.empty() && text.back() == '\n') text.pop_back();
      const auto colon = text.find(": ");
      if (colon != std::string::npos) report[text.substr(0, colon)] = text.substr(colon + 2);
    }
    EXPECT_EQ(pclose(out), 0) << command;
  }
  unlink(path);
  return report;
}

std::vector<int> Numbers(const std::string& text) {
  std::istringstream in(text);
  std::vector<int> numbers;
  for (int n; in >> n;) numbers.push_back(n);
  return numbers;
}

std::string Click(int x, int y) {
  return "move " + std::to_string(x) + " " + std::to_string(y) + "\ndown 1\nwait 50\nup 1\nframes 2\n";
}

// Leaves the title screen, lets two board frames pass, then makes the clicks.
Report ClickAfterTitle(const std::string& clicks) { return Replay("frames 2\nkey enter\nframes 2\n" + clicks); }

// A point in the header, inside no button and no zone.
const std::string kClickNowhere = Click(512, 40);

struct ZoneCase {
  int slider;
  int centreY;
};
const std::vector<ZoneCase> kZones{{1, 663}, {2, 533}, {3, 403}, {4, 273}, {5, 143}};
constexpr int kMinusCentreX = 100;
constexpr int kPlusCentreX = 940;

TEST(ClicksOnTheDefaultArt, ZonesMoveTheirOwnSliderOneStep) {
  const Report nowhere = ClickAfterTitle(kClickNowhere);
  ASSERT_EQ(nowhere.at("sliders"), "7 7 7 7 7");
  for (const ZoneCase& zone : kZones) {
    for (const auto& [x, step] : {std::pair{kMinusCentreX, -1}, {kPlusCentreX, +1}}) {
      SCOPED_TRACE(::testing::Message() << "slider " << zone.slider << (step < 0 ? " minus" : " plus"));
      const Report report = ClickAfterTitle(Click(x, zone.centreY));
      std::vector<int> expected(5, 7);
      expected[static_cast<std::size_t>(zone.slider - 1)] += step;
      EXPECT_EQ(Numbers(report.at("sliders")), expected);
      EXPECT_EQ(report.at("dice"), nowhere.at("dice")) << "a zone rolls nothing";
    }
  }
}

TEST(ClicksOnTheDefaultArt, RollRollsOnce) {
  const Report nowhere = ClickAfterTitle(kClickNowhere);
  const Report rolled = ClickAfterTitle(Click(518, 748));
  EXPECT_NE(rolled.at("random-state"), nowhere.at("random-state"));
  EXPECT_NE(rolled.at("dice"), nowhere.at("dice"));
  // One roll moves each slider by right die minus left die.
  const std::vector<int> dice = Numbers(rolled.at("dice"));
  const std::vector<int> values = Numbers(rolled.at("sliders"));
  ASSERT_EQ(dice.size(), 10u);
  ASSERT_EQ(values.size(), 5u);
  for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(values[k], 7 - dice[2 * k] + dice[2 * k + 1]) << "slider " << k + 1;
}

TEST(ClicksOnTheDefaultArt, AutoRollsUntilEverySliderIsLocked) {
  const Report report = ClickAfterTitle(Click(686, 748));
  for (const int value : Numbers(report.at("sliders"))) EXPECT_TRUE(value == 0 || value == 14) << report.at("sliders");
  EXPECT_NE(report.at("order"), "A.I. Output = ''");
}

TEST(ClicksOnTheDefaultArt, ResetPutsEverySliderBackInTheMiddle) {
  const std::string moveTwo = Click(kMinusCentreX, 663) + Click(kPlusCentreX, 143);
  ASSERT_EQ(ClickAfterTitle(moveTwo).at("sliders"), "6 7 7 7 8");
  EXPECT_EQ(ClickAfterTitle(moveTwo + Click(372, 748)).at("sliders"), "7 7 7 7 7");
}

}  // namespace
