// Times clicks on a running tugdice, from the release of the button to the
// first change on the screen, as a player sees it. The program must show the
// board on the X display named by DISPLAY; clicks go through the XTEST
// extension, and a column through the left dice of every row and a row
// through each marker are read every quarter of a millisecond until one of
// them changes.
//
//   click-latency [ROUNDS]
//
// Each round clicks the bottom row's minus zone, its plus zone and Roll with
// every hold of kHolds, a pause between clicks, and Reset after each Roll
// (untimed), so that no roll locks the bottom row at an end where a zone
// click would change nothing. One line per click: the
// target, the hold, and the milliseconds to the change or "lost" when none
// came within two seconds; then the median and the worst of all, and how
// many were lost. Exits 1 when a click was lost.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr int kDiceColumn = 72;  // through every left die
// Through the five markers, from the bottom row up.
constexpr std::array<int, 5> kMarkerRows{686, 556, 426, 296, 166};
constexpr std::array<int, 5> kHolds{80, 20, 5, 1, 0};
constexpr auto kPause = milliseconds(150);
constexpr auto kGiveUp = std::chrono::seconds(2);
constexpr auto kPollEvery = std::chrono::microseconds(250);

struct Target {
  const char* name;
  int x, y;
};
constexpr std::array<Target, 3> kTargets{{{"minus", 100, 663}, {"plus", 940, 663}, {"roll", 518, 748}}};
constexpr Target kReset{"reset", 372, 748};

void Read(Display* display, int x, int y, int w, int h, std::vector<unsigned long>& pixels) {
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(w),
                            static_cast<unsigned>(h), AllPlanes, ZPixmap);
  if (image == nullptr) return;
  for (int row = 0; row < h; ++row) {
    for (int column = 0; column < w; ++column) pixels.push_back(XGetPixel(image, column, row));
  }
  XDestroyImage(image);
}

std::vector<unsigned long> Watched(Display* display) {
  std::vector<unsigned long> pixels;
  Read(display, kDiceColumn, 0, 1, kScreenHeight, pixels);
  for (int y : kMarkerRows) Read(display, 0, y, kScreenWidth, 1, pixels);
  return pixels;
}

// Milliseconds from the release to the change, or a negative number when none
// came. The pause before the press is drawn at random across a frame period,
// so that presses fall at every point between two frames.
double Click(Display* display, const Target& target, int holdMs, std::mt19937& random) {
  XTestFakeMotionEvent(display, -1, target.x, target.y, CurrentTime);
  XSync(display, False);
  std::this_thread::sleep_for(kPause + std::chrono::microseconds(std::uniform_int_distribution<>(0, 16'667)(random)));
  const auto before = Watched(display);
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XSync(display, False);
  if (holdMs > 0) std::this_thread::sleep_for(milliseconds(holdMs));
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XSync(display, False);
  const auto released = Clock::now();
  while (Clock::now() - released < kGiveUp) {
    if (Watched(display) != before) return std::chrono::duration<double, std::milli>(Clock::now() - released).count();
    std::this_thread::sleep_for(kPollEvery);
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fputs("click-latency: cannot open the display\n", stderr);
    return 2;
  }
  std::vector<double> times;
  int lost = 0;
  std::mt19937 random(std::random_device{}());
  for (int round = 0; round < rounds; ++round) {
    for (int hold : kHolds) {
      for (const Target& target : kTargets) {
        const double ms = Click(display, target, hold, random);
        if (ms < 0) {
          ++lost;
          std::printf("%s hold %d ms: lost\n", target.name, hold);
        } else {
          times.push_back(ms);
          std::printf("%s hold %d ms: %.1f ms\n", target.name, hold, ms);
        }
        if (&target == &kTargets.back() && Click(display, kReset, kHolds.front(), random) < 0) {
          std::puts("reset: lost");
        }
      }
    }
  }
  XCloseDisplay(display);
  std::sort(times.begin(), times.end());
  const double median = times.empty() ? 0 : times[times.size() / 2];
  const double worst = times.empty() ? 0 : times.back();
  std::printf("clicks %zu, lost %d, median %.1f ms, worst %.1f ms\n", times.size() + static_cast<std::size_t>(lost),
              lost, median, worst);
  return lost == 0 ? 0 : 1;
}
