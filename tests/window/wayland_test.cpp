// The real program on a Wayland desktop: weston on its X11 backend, over a
// private Xvfb of a common desktop size, which gives it a seat (the X
// server's keyboard and pointer). Weston's X window covers the whole X screen,
// so xwd sees what a user of that desktop sees and xdotool drives it. Skipped
// when weston is not installed.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <thread>

#include "program_session.hpp"
#include "run_or_skip.hpp"
#include "viewport.hpp"

namespace tug {
namespace {

using testing::BoardState;
using testing::kButtonsY;
using testing::kRollX;
using testing::ScreenDifference;
using testing::Screenshot;
using testing::Xdotool;

constexpr int kDesktopWidth = 1920, kDesktopHeight = 1080;
constexpr auto kPatience = std::chrono::seconds(20);
// A press held across several frames, as in the X11 tests.
constexpr auto kHold = std::chrono::milliseconds(200);
constexpr auto kPressAgain = std::chrono::seconds(2);
constexpr auto kEndLimit = std::chrono::seconds(10);
// Where the pointer rests while the screen is read: in the bar left of the
// frame, and the square around it that weston draws the pointer in.
constexpr int kRestX = 100, kRestY = 540, kPointerReach = 64;

// Weston on its X11 backend over a private Xvfb, serving clients on a socket
// in a runtime folder of its own.
class Weston {
 public:
  static constexpr const char* kSocket = "wayland-tugdice";

  ::testing::AssertionResult Start() {
    std::string why;
    server_ = testing::XServer::Start(kDesktopWidth, kDesktopHeight, 24, why);
    if (server_ == nullptr) return ::testing::AssertionFailure() << why;
    // Wayland clients and compositors refuse a runtime folder others can read.
    ::chmod(runtime_.Path().c_str(), 0700);
    process_ = testing::ProgramProcess::Start(
        {{"weston", "--backend=x11-backend.so", "--width=" + std::to_string(kDesktopWidth),
          "--height=" + std::to_string(kDesktopHeight), std::string("--socket=") + kSocket, "--use-pixman",
          "--idle-time=0"},
         runtime_.Path(),
         {{"DISPLAY", server_->Name()}, {"XDG_RUNTIME_DIR", runtime_.Path().string()}},
         {"WAYLAND_DISPLAY", "WAYLAND_SOCKET"}},
        why);
    if (process_ == nullptr) return ::testing::AssertionFailure() << why;
    const bool up = testing::PollUntil(
        [&] {
          return !process_->Running() || (std::filesystem::exists(runtime_.Path() / kSocket) &&
                                          testing::Capture({"xdotool", "search", "--class", "^Weston Compositor$"}));
        },
        kPatience);
    if (!up || !process_->Running()) {
      return ::testing::AssertionFailure() << "weston did not come up: " << process_->Err();
    }
    return ::testing::AssertionSuccess();
  }

  // The environment that points a client at this compositor.
  std::map<std::string, std::string> ClientEnvironment() const {
    return {{"WAYLAND_DISPLAY", kSocket}, {"XDG_RUNTIME_DIR", runtime_.Path().string()}};
  }

 private:
  std::unique_ptr<testing::XServer> server_;
  testing::TempFolder runtime_;
  std::unique_ptr<testing::ProgramProcess> process_;
};

// The desktop as it shows `frame`: the frame scaled to the largest rectangle of
// its shape, centred, nearest pixel, and black around it. The square where the
// pointer rests in the bar is not compared.
ScreenDifference CompareWithDesktop(const Screenshot& shot, const Canvas& frame) {
  if (shot.width != kDesktopWidth || shot.height != kDesktopHeight) {
    return {1, "the screen is " + std::to_string(shot.width) + " x " + std::to_string(shot.height)};
  }
  const Viewport view = FitCanvas(kDesktopWidth, kDesktopHeight);
  return testing::CompareEach(shot, [&](int x, int y) -> std::optional<std::uint32_t> {
    const bool inView = x >= view.x && x < view.x + view.w && y >= view.y && y < view.y + view.h;
    if (inView) {
      return frame.Pixel(ViewToCanvas(x - view.x, view.w, kScreenWidth),
                         ViewToCanvas(y - view.y, view.h, kScreenHeight));
    }
    const bool nearPointer = std::abs(x - kRestX) < kPointerReach && std::abs(y - kRestY) < kPointerReach;
    return nearPointer ? std::nullopt : std::optional<std::uint32_t>(0);
  });
}

// The frame as read back from the desktop: each frame pixel where the scaling
// first shows it.
Screenshot FrameOnDesktop(const Screenshot& shot) {
  const Viewport view = FitCanvas(kDesktopWidth, kDesktopHeight);
  Screenshot frame;
  frame.width = kScreenWidth;
  frame.height = kScreenHeight;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      frame.pixels.push_back(shot.At(view.x + CanvasToView(x, view.w, kScreenWidth),
                                     view.y + CanvasToView(y, view.h, kScreenHeight)));
    }
  }
  return frame;
}

// A point of the frame where the desktop shows it.
std::pair<std::string, std::string> OnDesktop(int x, int y) {
  const Viewport view = FitCanvas(kDesktopWidth, kDesktopHeight);
  return {std::to_string(view.x + CanvasToView(x, view.w, kScreenWidth)),
          std::to_string(view.y + CanvasToView(y, view.h, kScreenHeight))};
}

struct WaylandCase {
  const char* name;
  std::map<std::string, std::string> set;
  std::vector<std::string> unset;
};

void PrintTo(const WaylandCase& c, std::ostream* out) { *out << c.name; }

class OnWayland : public ::testing::TestWithParam<WaylandCase> {
 protected:
  void SetUp() override {
    if (!testing::OnPath("weston")) GTEST_SKIP() << "weston is not installed (scripts/install-deps installs it)";
    testing::CopyArt(TUGDICE_ART_DIR, work_.Path());
    expected_.emplace(work_.Path());
    ASSERT_TRUE(weston_.Start());
    testing::Launch launch{{TUGDICE_PROGRAM_PATH}, work_.Path(), weston_.ClientEnvironment(), GetParam().unset};
    for (const auto& [name, value] : GetParam().set) launch.setEnv[name] = value;
    std::string why;
    process_ = testing::ProgramProcess::Start(launch, why);
    ASSERT_NE(process_, nullptr) << why;
    Xdotool({"mousemove", std::to_string(kRestX), std::to_string(kRestY)});
  }

  // Polls screenshots until `shows` finds what is awaited in one, `meanwhile`
  // running before each.
  ::testing::AssertionResult Await(const std::function<bool(const Screenshot&, std::string& why)>& shows,
                                   const std::function<void()>& meanwhile = [] {}) {
    std::string why = "no screenshot could be taken";
    bool ended = false;
    const bool shown = testing::PollUntil(
        [&] {
          ended = !process_->Running();
          if (ended) return true;
          meanwhile();
          const auto shot = testing::TakeScreenshot(shotName_);
          return shot && shows(*shot, why);
        },
        kPatience);
    if (ended) return ::testing::AssertionFailure() << "the program ended early, stderr: " << process_->Err();
    if (shown) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << why << " (screenshot " << shotName_ << ")";
  }

  ::testing::AssertionResult Shows(const Canvas& frame) {
    return Await([&](const Screenshot& shot, std::string& why) {
      const ScreenDifference difference = CompareWithDesktop(shot, frame);
      why = std::to_string(difference.count) + " pixels differ, first " + difference.first;
      return difference.count == 0;
    });
  }

  // Polls until the desktop shows a board that satisfies `wanted`, drawn as
  // the program draws it; `seen` gets that board.
  ::testing::AssertionResult ShowsBoard(BoardState& seen, const std::function<bool(const BoardState&)>& wanted,
                                        const std::function<void()>& meanwhile = [] {}) {
    return Await(
        [&](const Screenshot& shot, std::string& why) {
          const auto state = expected_->Read(FrameOnDesktop(shot), why);
          if (!state) return false;
          why = "the board shows " + testing::Describe(*state);
          if (!wanted(*state)) return false;
          const ScreenDifference difference = CompareWithDesktop(shot, expected_->Board(*state));
          if (difference.count != 0) {
            why += ", but " + std::to_string(difference.count) + " pixels differ, first " + difference.first;
            return false;
          }
          seen = *state;
          return true;
        },
        meanwhile);
  }

  testing::TempFolder work_;
  Weston weston_;
  std::unique_ptr<testing::ProgramProcess> process_;
  std::optional<testing::ExpectedScreens> expected_;
  std::string shotName_ = std::string("OnWayland.") + GetParam().name + ".xwd";
};

// The whole frame at the largest size that keeps its shape, centred between
// black bars, exactly as on X11; the keyboard and a click act; Escape ends it;
// nothing is printed.
TEST_P(OnWayland, ShowsTheWholeFrameCentredAndActsOnKeysAndClicks) {
  std::string why;
  const auto title = testing::TitleFrame(work_.Path(), why);
  ASSERT_TRUE(title) << why;
  ASSERT_TRUE(Shows(*title));

  // The keyboard focus reaches the program some time after its window shows,
  // and the program then clears its input: Enter is pressed again while the
  // board is slow to come (Enter does nothing on the board).
  auto pressed = std::chrono::steady_clock::now();
  Xdotool({"key", "Return"});
  BoardState board;
  ASSERT_TRUE(ShowsBoard(board, [](const BoardState& b) { return testing::AllAt(b, kMiddle); }, [&] {
    if (std::chrono::steady_clock::now() - pressed < kPressAgain) return;
    Xdotool({"key", "Return"});
    pressed = std::chrono::steady_clock::now();
  }));

  const BoardState before = board;
  const auto [rollX, rollY] = OnDesktop(kRollX, kButtonsY);
  Xdotool({"mousemove", rollX, rollY});
  Xdotool({"mousedown", "1"});
  std::this_thread::sleep_for(kHold);
  Xdotool({"mouseup", "1"});
  Xdotool({"mousemove", std::to_string(kRestX), std::to_string(kRestY)});
  EXPECT_TRUE(ShowsBoard(board, [&](const BoardState& b) {
    return b.dice != before.dice && b.values == testing::Rolled(before.values, b.dice);
  }));

  Xdotool({"key", "Escape"});
  const auto ending = process_->WaitForEnd(kEndLimit);
  ASSERT_TRUE(ending) << "still running " << kEndLimit.count() << " s after Escape";
  EXPECT_TRUE(ending->exited && ending->status == 0) << ending->Describe();
  EXPECT_EQ(process_->Err(), "");
  EXPECT_EQ(process_->Out(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, OnWayland,
    ::testing::Values(WaylandCase{"WaylandDriverNamed", {{"SDL_VIDEODRIVER", "wayland"}}, {}},
                      // A Wayland session without Xwayland: SDL tries X11 first.
                      WaylandCase{"NoXDisplay", {}, {"DISPLAY", "SDL_VIDEODRIVER"}}),
    [](const ::testing::TestParamInfo<WaylandCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tug

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return tug::testing::RunAllTestsOrSkip();
}
