// The SDL2 backend in a real window on a private X server: what reaches the
// screen (read back with xwd) and what input reaches the program (sent with
// xdotool, or as a window manager would send it).
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <thread>
#include <tuple>

#include "canvas.hpp"
#include "picture.hpp"
#include "sdl_backend.hpp"
#include "x11_connection_watch.hpp"
#include "x11_desktop.hpp"
#include "x_display.hpp"

namespace tug {
namespace {

using std::chrono::milliseconds;
using testing::PollUntil;
using testing::Screenshot;

// A frame with every kind of drawing, plus a band where each channel takes
// many values, so that a swapped channel or a lost bit shows.
Canvas TestFrame() {
  Canvas canvas;
  canvas.SetColor(200, 30, 40);
  canvas.DrawRect(20, 20, 300, 150);
  canvas.SetColor(10, 220, 90);
  canvas.DrawRect(-50, 700, 120, 200);
  canvas.SetColor(40, 90, 250);
  canvas.DrawOval(400, 40, 201, 121);
  canvas.DrawOval(700, 60, 8, 8);
  canvas.SetColor(255, 255, 255);
  canvas.DrawLine(0, 767, 1023, 200, true);

  Picture picture{64, 48, {}};
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const std::uint32_t alpha = ((x / 8 + y / 8) % 2 == 0) ? 0xFF000000u : 0x10000000u;
      picture.argb.push_back(alpha | PackRgb({static_cast<std::uint8_t>(x * 4), 180,
                                               static_cast<std::uint8_t>(y * 5)}));
    }
  }
  canvas.DrawPicture(picture, 800, 300);
  canvas.SetColor(250, 250, 250);
  canvas.DrawPicture(picture, 880, 300);
  canvas.SetColor(255, 255, 0);
  canvas.DrawText(" The quick brown fox: 0123456789 {tugdice}", 40, 400);

  for (int y = 560; y < 700; ++y) {
    for (int x = 300; x < 1024; ++x) {
      canvas.Data()[y * kScreenWidth + x] = PackRgb({static_cast<std::uint8_t>(x * 7 + y * 13),
                                                     static_cast<std::uint8_t>(x ^ y),
                                                     static_cast<std::uint8_t>(x * y)});
    }
  }
  return canvas;
}

// Keeps only the bits of each channel that the screen holds.
std::uint32_t AsShownOn(const Screenshot& shot, std::uint32_t rgb) {
  auto keep = [](std::uint32_t channel, int bits) { return channel & (0xFFu << (8 - bits)) & 0xFFu; };
  return keep(rgb >> 16 & 0xFF, shot.redBits) << 16 | keep(rgb >> 8 & 0xFF, shot.greenBits) << 8 |
         keep(rgb & 0xFF, shot.blueBits);
}

// A screen pixel's expected colour.
using Expectation = std::function<std::uint32_t(int x, int y)>;

struct Difference {
  long count = 0;
  std::string first;
};

Difference Compare(const Screenshot& shot, const Expectation& expected) {
  Difference difference;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const std::uint32_t want = AsShownOn(shot, expected(x, y));
      if (shot.At(x, y) == want) continue;
      if (difference.count++ == 0) {
        char text[96];
        std::snprintf(text, sizeof text, "(%d, %d) shows %06X, expected %06X", x, y, shot.At(x, y), want);
        difference.first = text;
      }
    }
  }
  return difference;
}

std::string ScreenshotName() {
  std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::replace(name.begin(), name.end(), '/', '_');
  return name + ".xwd";
}

// Counts events as SDL queues them, before the backend takes them.
struct EventTally {
  int keyRepeats = 0;
  int closeRequests = 0;
  int quits = 0;
};

int TallyEvent(void* data, SDL_Event* event) {
  auto& tally = *static_cast<EventTally*>(data);
  if (event->type == SDL_KEYDOWN && event->key.repeat != 0) ++tally.keyRepeats;
  if (event->type == SDL_WINDOWEVENT && event->window.event == SDL_WINDOWEVENT_CLOSE) ++tally.closeRequests;
  if (event->type == SDL_QUIT) ++tally.quits;
  return 0;
}

class RealWindow : public ::testing::Test {
 protected:
  void OpenOnScreen(int width, int height, int depth, bool withWindowManager = false) {
    std::string why;
    server_ = testing::XServer::Start(width, height, depth, why);
    ASSERT_NE(server_, nullptr) << why;
    if (withWindowManager) {
      windowManager_ = std::make_unique<testing::WindowManagerStandIn>();
      ASSERT_TRUE(windowManager_->Running());
    }
    // Left over from before: opening must clear it.
    input_.PointerMoved(5, 5);
    input_.ButtonDown(1);
    input_.KeyDown(kKeyEnter, false);
    ASSERT_TRUE(backend_.Open(input_)) << SDL_GetError();
    afterOpen_ = input_;
    SDL_AddEventWatch(TallyEvent, &tally_);
    client_ = std::make_unique<testing::XClient>();
    ASSERT_TRUE(client_->Connected());
    // The window takes the keyboard focus a moment after it appears, and that
    // clears the input: wait for it so that it cannot swallow a test's input.
    ASSERT_TRUE(PumpUntil([&] { return HasFocus(); })) << "the window never got the focus";
  }

  void TearDown() override {
    client_.reset();
    SDL_DelEventWatch(TallyEvent, &tally_);
    backend_.Close();
    windowManager_.reset();
    server_.reset();
  }

  static void Xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    ASSERT_TRUE(testing::Run(argv)) << "xdotool " << args.front();
  }

  // Takes in events until `done` holds; false if it never does.
  template <typename Done>
  bool PumpUntil(Done done, milliseconds limit = std::chrono::seconds(10)) {
    return PollUntil(
        [&] {
          backend_.PumpEvents(input_);
          return done();
        },
        limit);
  }

  // Takes in events for a while, for checks that nothing more arrives.
  void PumpFor(milliseconds span) {
    PumpUntil([] { return false; }, span);
  }

  // Presents (unless told not to) and reads the screen back until it shows
  // what is expected; the window may still be on its way to the screen.
  Difference ScreenDifference(const Canvas* present, const Expectation& expected) {
    Difference last{1, "no screenshot could be taken"};
    PollUntil([&] {
      if (present != nullptr) backend_.PresentWhole(*present);
      backend_.PumpEvents(input_);
      const auto shot = testing::TakeScreenshot(ScreenshotName());
      if (shot) last = Compare(*shot, expected);
      return last.count == 0;
    });
    return last;
  }

  unsigned long XWindow() const { return testing::XWindowOf(backend_.Window()); }

  bool HasFocus() const { return (SDL_GetWindowFlags(backend_.Window()) & SDL_WINDOW_INPUT_FOCUS) != 0; }

  std::unique_ptr<testing::XServer> server_;
  std::unique_ptr<testing::WindowManagerStandIn> windowManager_;
  SdlBackend backend_;
  InputState input_;
  InputState afterOpen_;  // as Open left it
  EventTally tally_;
  std::unique_ptr<testing::XClient> client_;
};

class FullScreenWindow : public RealWindow {
 protected:
  void SetUp() override { OpenOnScreen(kScreenWidth, kScreenHeight, 24); }

  Expectation ShowsCanvas(const Canvas& canvas) const {
    return [&canvas](int x, int y) { return canvas.Pixel(x, y); };
  }
};

TEST_F(FullScreenWindow, OpensInTheExactModeBlackWithPointerCentredAndInputCleared) {
  EXPECT_TRUE(backend_.ExactMode());
  EXPECT_EQ(afterOpen_.MouseX(), 512);
  EXPECT_EQ(afterOpen_.MouseY(), 384);
  EXPECT_FALSE(afterOpen_.MouseDown(1));
  EXPECT_EQ(afterOpen_.TakeKeyHits(kKeyEnter), 0);
  const auto pointer = testing::PointerOnScreen();
  ASSERT_TRUE(pointer.has_value());
  EXPECT_EQ(pointer->x, 512);
  EXPECT_EQ(pointer->y, 384);
  const Difference difference = ScreenDifference(nullptr, [](int, int) { return 0u; });
  EXPECT_EQ(difference.count, 0) << difference.first;
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST_F(FullScreenWindow, PresentedFrameEqualsTheScreenPixelForPixel) {
  const Canvas frame = TestFrame();
  std::set<std::uint32_t> colours(frame.Data(), frame.Data() + kScreenWidth * kScreenHeight);
  ASSERT_GT(colours.size(), 1000u) << "the test frame should not be nearly blank";
  const Difference difference = ScreenDifference(&frame, ShowsCanvas(frame));
  EXPECT_EQ(difference.count, 0) << difference.first;
}

// Nobody would answer a request for full screen: the window covers the
// screen without one.
TEST_F(FullScreenWindow, WithoutAWindowManagerIsABorderlessWindowOverTheWholeScreen) {
  EXPECT_FALSE(X11WindowManagerRuns());
  const Uint32 flags = SDL_GetWindowFlags(backend_.Window());
  EXPECT_EQ(flags & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
  EXPECT_NE(flags & SDL_WINDOW_BORDERLESS, 0u);
  int x = -1, y = -1, width = 0, height = 0;
  SDL_GetWindowPosition(backend_.Window(), &x, &y);
  SDL_GetWindowSize(backend_.Window(), &width, &height);
  EXPECT_EQ(std::make_tuple(x, y, width, height), std::make_tuple(0, 0, kScreenWidth, kScreenHeight));
}

// A window manager answers for the screen: the window asks it for full screen
// in the exact mode, and frames still reach the screen unchanged.
class ManagedWindow : public RealWindow {
 protected:
  void SetUp() override { OpenOnScreen(kScreenWidth, kScreenHeight, 24, true); }
};

TEST_F(ManagedWindow, AsksForFullScreenInTheExactModeAndShowsFramesPixelForPixel) {
  EXPECT_TRUE(X11WindowManagerRuns());
  EXPECT_TRUE(backend_.ExactMode());
  EXPECT_EQ(SDL_GetWindowFlags(backend_.Window()) & SDL_WINDOW_FULLSCREEN_DESKTOP, Uint32{SDL_WINDOW_FULLSCREEN});
  const Canvas frame = TestFrame();
  const Difference difference = ScreenDifference(&frame, [&frame](int x, int y) { return frame.Pixel(x, y); });
  EXPECT_EQ(difference.count, 0) << difference.first;

  windowManager_.reset();
  EXPECT_FALSE(X11WindowManagerRuns()) << "the question is asked anew each time";
}

TEST_F(FullScreenWindow, PointerFollowsTheXPointer) {
  const std::pair<int, int> points[] = {{0, 0}, {1023, 767}, {300, 200}, {1000, 20}, {7, 760}};
  for (const auto& [x, y] : points) {
    Xdotool({"mousemove", std::to_string(x), std::to_string(y)});
    EXPECT_TRUE(PumpUntil([&] { return input_.MouseX() == x && input_.MouseY() == y; }))
        << "pointer at " << input_.MouseX() << ", " << input_.MouseY() << " not " << x << ", " << y;
  }
}

TEST_F(FullScreenWindow, ButtonIsHeldFromItsDownReportToItsUpReport) {
  // X numbers the buttons left 1, middle 2, right 3.
  const std::pair<const char*, int> buttons[] = {{"1", 1}, {"3", 2}, {"2", 3}};
  for (const auto& [xButton, button] : buttons) {
    Xdotool({"mousedown", xButton});
    EXPECT_TRUE(PumpUntil([&, button = button] { return input_.MouseDown(button); })) << button;
    for (int other = 1; other <= kMouseButtonCount; ++other) {
      if (other != button) {
        EXPECT_FALSE(input_.MouseDown(other)) << other << " with " << button;
      }
    }
    Xdotool({"mouseup", xButton});
    EXPECT_TRUE(PumpUntil([&, button = button] { return !input_.MouseDown(button); })) << button;
  }
}

// SetUp has just seen the focus arrive: a press right after it is the
// system's report like any other and must not be dropped as the click that
// gave the window its focus.
TEST_F(FullScreenWindow, PressTheMomentTheFocusArrivesIsHeld) {
  client_->PressButton(1, true);
  EXPECT_TRUE(PumpUntil([&] { return input_.MouseDown(1); }));
  client_->PressButton(1, false);
  EXPECT_TRUE(PumpUntil([&] { return !input_.MouseDown(1); }));
}

// A loop that only waits for the release, as the buttons and zones do: once it
// has asked far more often than a frame does, each question sleeps until an
// event arrives, so a held button costs next to nothing, and the release still
// ends the loop.
TEST_F(FullScreenWindow, WaitForAReleaseSleepsUntilTheReleaseArrives) {
  client_->PressButton(1, true);
  ASSERT_TRUE(PumpUntil([&] { return input_.MouseDown(1); }));
  std::thread releaser([] {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    testing::XClient().PressButton(1, false);
  });
  constexpr long kSpinning = 1'000'000;  // what a second of asking at once comes to, and far more
  long queries = 0;
  while (queries < kSpinning) {
    backend_.PumpEvents(input_);
    ++queries;
    if (!input_.MouseDown(1)) break;
  }
  releaser.join();
  EXPECT_FALSE(input_.MouseDown(1)) << "the release was never seen";
  // A few hundred questions before the loop counts as waiting, then about one
  // per event or per tenth of a second.
  EXPECT_LT(queries, 1000);
}

// SDL wakes its wait for events with an event sent to its own window; one that
// reaches the server after the window is gone must not end the process, as
// Xlib's default error handler would.
TEST_F(FullScreenWindow, EventSentToAWindowAlreadyGoneEndsNothing) {
  const unsigned long gone = client_->Cover(0, 0, 8, 8);
  client_->DestroyWindow(gone);
  client_->RequestClose(gone);  // an event sent to it, and a round trip for the error
  EXPECT_TRUE(PumpUntil([&] { return HasFocus(); })) << "still running, the window still focused";
}

TEST_F(FullScreenWindow, KeyPressCountsOneHitUnderItsProgramCode) {
  const std::pair<const char*, int> keys[] = {
      {"Return", kKeyEnter}, {"KP_Enter", kKeyEnter}, {"Escape", kKeyEscape}, {"a", 'a'}, {"space", ' '}};
  for (const auto& [name, code] : keys) {
    Xdotool({"key", name});
    int hits = 0;
    EXPECT_TRUE(PumpUntil([&, code = code] { return (hits += input_.TakeKeyHits(code)) > 0; })) << name;
    PumpFor(milliseconds(100));
    EXPECT_EQ(hits + input_.TakeKeyHits(code), 1) << name;
    EXPECT_EQ(input_.TakeKeyHits(code), 0) << name << " after its query";
  }
}

TEST_F(FullScreenWindow, HeldRepeatingKeyCountsOneHit) {
  Xdotool({"keydown", "Return"});
  EXPECT_TRUE(PumpUntil([&] { return tally_.keyRepeats >= 3; })) << "the X server repeats a held key";
  Xdotool({"keyup", "Return"});
  PumpFor(milliseconds(100));
  EXPECT_EQ(input_.TakeKeyHits(kKeyEnter), 1);
  Xdotool({"key", "Return"});
  EXPECT_TRUE(PumpUntil([&] { return input_.TakeKeyHits(kKeyEnter) == 1; })) << "pressed again";
}

TEST_F(FullScreenWindow, LosingOrGainingFocusClearsKeysAndButtons) {
  const unsigned long window = XWindow();
  ASSERT_NE(window, 0u);
  const unsigned long root = client_->Root();
  struct Case {
    const char* name;
    unsigned long from, to;
    bool focusedAfter;
  };
  const Case cases[] = {{"losing", window, root, false}, {"gaining", root, window, true}};
  for (const Case& c : cases) {
    client_->Focus(c.from);
    ASSERT_TRUE(PumpUntil([&] { return HasFocus() != c.focusedAfter; })) << c.name;
    Xdotool({"mousedown", "1"});
    Xdotool({"key", "Return"});
    ASSERT_TRUE(PumpUntil([&] { return input_.MouseDown(1); })) << c.name;
    client_->Focus(c.to);
    EXPECT_TRUE(PumpUntil([&] { return HasFocus() == c.focusedAfter; })) << c.name;
    EXPECT_FALSE(input_.MouseDown(1)) << c.name;
    EXPECT_EQ(input_.TakeKeyHits(kKeyEnter), 0) << c.name;
    Xdotool({"mouseup", "1"});
  }
}

TEST_F(FullScreenWindow, CloseRequestIsTakenInAndIgnored) {
  Xdotool({"mousemove", "100", "200"});
  ASSERT_TRUE(PumpUntil([&] { return input_.MouseX() == 100 && input_.MouseY() == 200; }));

  const unsigned long window = XWindow();
  ASSERT_NE(window, 0u);
  client_->RequestClose(window);

  EXPECT_TRUE(PumpUntil([&] { return tally_.closeRequests > 0; }));
  backend_.PumpEvents(input_);
  EXPECT_FALSE(SDL_HasEvent(SDL_QUIT)) << "taken in";
  EXPECT_EQ(input_.MouseX(), 100);
  EXPECT_EQ(input_.MouseY(), 200);
  for (int button = 1; button <= kMouseButtonCount; ++button) EXPECT_FALSE(input_.MouseDown(button));
  EXPECT_EQ(input_.TakeKeyHits(kKeyEscape), 0);
  EXPECT_TRUE(SDL_GetWindowFlags(backend_.Window()) & SDL_WINDOW_SHOWN);

  const Canvas frame = TestFrame();
  const Difference difference = ScreenDifference(&frame, ShowsCanvas(frame));
  EXPECT_EQ(difference.count, 0) << "still showing frames: " << difference.first;
}

TEST_F(FullScreenWindow, UncoveredWindowShowsTheLastFrameWithoutANewPresent) {
  const Canvas frame = TestFrame();
  ASSERT_EQ(ScreenDifference(&frame, ShowsCanvas(frame)).count, 0);

  // Another window over part of ours, as a dialog might be, then gone again.
  const unsigned long cover = client_->Cover(100, 100, 600, 400);
  const Difference covered = ScreenDifference(nullptr, [&](int x, int y) {
    return (x >= 100 && x < 700 && y >= 100 && y < 500) ? 0xFFFFFFu : frame.Pixel(x, y);
  });
  ASSERT_EQ(covered.count, 0) << covered.first;
  client_->DestroyWindow(cover);

  const Difference difference = ScreenDifference(nullptr, ShowsCanvas(frame));
  EXPECT_EQ(difference.count, 0) << difference.first;
}

// A surface of the canvas's own size and layout takes the canvas in: frames
// are drawn straight into it and shown from it, and closing gives the canvas
// its pixels back.
TEST_F(FullScreenWindow, CanvasLentTheSurfaceIsDrawnWhereItIsShown) {
  Canvas canvas = TestFrame();
  const Canvas expected = TestFrame();
  backend_.PlaceCanvas(canvas);
  SDL_Surface* surface = SDL_GetWindowSurface(backend_.Window());
  ASSERT_NE(surface, nullptr);
  ASSERT_TRUE(canvas.LivesIn(surface->pixels));
  ASSERT_EQ(ScreenDifference(&canvas, ShowsCanvas(expected)).count, 0);

  // A change drawn in place shows once its rectangle is presented.
  canvas.SetColor(0, 255, 128);
  const Rect box{600, 500, 200, 100};
  canvas.DrawRect(box.x, box.y, box.w, box.h);
  backend_.Present(canvas, std::span<const Rect>(&box, 1));
  const Canvas changed = canvas;
  const Difference difference = ScreenDifference(nullptr, ShowsCanvas(changed));
  EXPECT_EQ(difference.count, 0) << difference.first;

  backend_.Close();
  EXPECT_FALSE(canvas.LivesIn(surface));
  for (int y = 0; y < kScreenHeight; y += 7) {
    for (int x = 0; x < kScreenWidth; x += 3) ASSERT_EQ(canvas.Pixel(x, y), changed.Pixel(x, y)) << x << "," << y;
  }
}

// SDL frees the surface and makes a new one at the first request after the
// window changed size: the canvas must be out of it by then. A canvas left
// in the freed surface would be read after its memory was unmapped.
TEST_F(FullScreenWindow, LentCanvasLeavesTheSurfaceBeforeSdlReplacesIt) {
  Canvas canvas = TestFrame();
  backend_.PlaceCanvas(canvas);
  ASSERT_TRUE(canvas.LivesIn(SDL_GetWindowSurface(backend_.Window())->pixels));
  backend_.PresentWhole(canvas);

  SDL_SetWindowSize(backend_.Window(), 800, 600);
  ASSERT_TRUE(PumpUntil([&] {
    int width = 0, height = 0;
    SDL_GetWindowSize(backend_.Window(), &width, &height);
    return width == 800 && height == 600;
  })) << "the window never took its new size";
  backend_.PlaceCanvas(canvas);
  SDL_Surface* surface = SDL_GetWindowSurface(backend_.Window());
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(surface->w, 800);
  EXPECT_FALSE(canvas.LivesIn(surface->pixels)) << "a surface of another size cannot hold the canvas";
  const Canvas expected = TestFrame();
  for (int y = 0; y < kScreenHeight; y += 5) {
    for (int x = 0; x < kScreenWidth; x += 3) ASSERT_EQ(canvas.Pixel(x, y), expected.Pixel(x, y)) << x << "," << y;
  }
  backend_.PresentWhole(canvas);  // scaled into the new surface, as on any other screen
}

// The backend leaves SDL's taking in of events out while its X connection is
// quiet. However an event reaches the connection, the quiet must end, or the
// event would wait in a queue that nothing empties.
TEST_F(FullScreenWindow, ConnectionWatchEndsItsQuietForEveryWayAnEventArrives) {
  X11ConnectionWatch watch;
  watch.Watch(backend_.Window());
  const auto takeIn = [&] {
    SDL_PumpEvents();
    watch.Taken();
  };
  const auto quiet = [&] { return watch.Quiet(Clock::now(), {}); };
  ASSERT_TRUE(PollUntil([&] {
    takeIn();
    return quiet();
  })) << "the connection never came to rest after the window opened";

  // On the socket.
  client_->RequestClose(XWindow());
  EXPECT_TRUE(PollUntil([&] { return !quiet(); }));
  takeIn();
  EXPECT_EQ(tally_.closeRequests, 1);
  EXPECT_TRUE(quiet());

  // Read off the socket while SDL awaited the answer to a present: it now
  // waits in Xlib's queue (or, come after the answer, in XCB's under it),
  // and the quiet is over until the next taking in finds it.
  client_->RequestClose(XWindow());
  ASSERT_TRUE(PollUntil([&] { return !quiet(); }));
  SDL_UpdateWindowSurface(backend_.Window());
  EXPECT_FALSE(quiet());
  takeIn();
  EXPECT_EQ(tally_.closeRequests, 2);
  EXPECT_TRUE(quiet());

  // SDL's wait takes one event of those it reads.
  watch.Forget();
  EXPECT_FALSE(quiet());
  takeIn();
  EXPECT_TRUE(quiet());

  // During a sleep: it still lasts until its deadline.
  std::thread sender([] {
    std::this_thread::sleep_for(milliseconds(50));
    testing::XClient().PressButton(1, true);
  });
  const auto deadline = Clock::now() + milliseconds(300);
  watch.SleepUntil(deadline);
  sender.join();
  EXPECT_GE(Clock::now(), deadline);
  EXPECT_FALSE(watch.Quiet(Clock::now(), milliseconds(1000)));
  // A press comes as more than one event (the core one and SDL's XInput2
  // ones), which a busy server may write apart: taking in brings the quiet
  // back once the last of them is in.
  EXPECT_TRUE(PollUntil([&] {
    takeIn();
    return quiet();
  }));
  client_->PressButton(1, false);
}

// Frames that show nothing new, as on an idle board: after a calm they leave
// SDL's taking in of events out, yet the first input after it reaches the
// program with the next frame or so, long before SDL would take in events on
// its own again (once a second).
TEST_F(FullScreenWindow, InputAfterACalmIsTakenWithinAFrameOrTwo) {
  const Canvas frame = TestFrame();
  backend_.PresentWhole(frame);
  const auto idleFrame = [&] {
    backend_.Present(frame, {});
    for (int query = 0; query < 20; ++query) backend_.PumpEvents(input_);
  };
  // Frames until `seen` holds, at most `limit`.
  const auto framesUntil = [&](auto seen, int limit) {
    int frames = 0;
    while (!seen() && frames < limit) {
      idleFrame();
      ++frames;
    }
    return frames;
  };
  constexpr int kCalmFrames = 60;  // a second
  constexpr int kPromptly = 6;
  const auto calm = [&] { framesUntil([] { return false; }, kCalmFrames); };

  calm();
  client_->PressButton(1, true);
  EXPECT_LE(framesUntil([&] { return input_.MouseDown(1); }, kCalmFrames), kPromptly);
  calm();
  client_->PressButton(1, false);
  EXPECT_LE(framesUntil([&] { return !input_.MouseDown(1); }, kCalmFrames), kPromptly);
  calm();
  Xdotool({"key", "a"});
  EXPECT_LE(framesUntil([&] { return input_.TakeKeyHits('a') > 0; }, kCalmFrames), kPromptly);
}

// Pacing, not speed: whatever the driver does, presents never come faster
// than 60 per second.
TEST_F(FullScreenWindow, PresentsComeAtMostSixtyPerSecond) {
  const Canvas frame = TestFrame();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i <= 30; ++i) backend_.PresentWhole(frame);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::nanoseconds(30 * 1'000'000'000LL / 60));
}

// Screens that cannot be set to 1024 x 768: the canvas is scaled to fit.
struct ScaledScreen {
  int width, height, depth;
  Viewport view;  // where the canvas should land
};

class ScaledWindow : public RealWindow, public ::testing::WithParamInterface<ScaledScreen> {
 protected:
  void SetUp() override { OpenOnScreen(GetParam().width, GetParam().height, GetParam().depth); }

  // The canvas pixel the screen pixel (x, y) should show, clamped to the canvas.
  static std::pair<int, int> CanvasPixelAt(int x, int y) {
    const Viewport& view = GetParam().view;
    auto sample = [](int offset, int size, int canvasSize) {
      const int pos = static_cast<int>(std::floor((offset + 0.5) * canvasSize / size));
      return std::clamp(pos, 0, canvasSize - 1);
    };
    return {sample(x - view.x, view.w, kScreenWidth), sample(y - view.y, view.h, kScreenHeight)};
  }
};

TEST_P(ScaledWindow, ShowsTheCanvasScaledWithItsAspectKeptBetweenBlackBars) {
  EXPECT_FALSE(backend_.ExactMode());
  const Viewport view = GetParam().view;
  const Canvas frame = TestFrame();
  const Difference difference = ScreenDifference(&frame, [&](int x, int y) {
    if (x < view.x || x >= view.x + view.w || y < view.y || y >= view.y + view.h) return 0u;
    const auto [cx, cy] = CanvasPixelAt(x, y);
    return frame.Pixel(cx, cy);
  });
  EXPECT_EQ(difference.count, 0) << difference.first;
}

TEST_P(ScaledWindow, PointerIsReportedInCanvasPixels) {
  EXPECT_EQ(afterOpen_.MouseX(), 512);
  EXPECT_EQ(afterOpen_.MouseY(), 384);
  const auto start = testing::PointerOnScreen();
  ASSERT_TRUE(start.has_value());
  EXPECT_EQ(CanvasPixelAt(start->x, start->y), std::make_pair(512, 384)) << "pointer put at the centre";

  const ScaledScreen& screen = GetParam();
  const Viewport& view = screen.view;
  const std::pair<int, int> points[] = {{0, 0},
                                        {screen.width - 1, screen.height - 1},
                                        {view.x + view.w / 3, view.y + view.h / 5},
                                        {view.x + view.w - 1, view.y},
                                        {screen.width / 2, 0},
                                        {0, screen.height / 2}};
  for (const auto& [x, y] : points) {
    Xdotool({"mousemove", std::to_string(x), std::to_string(y)});
    const auto want = CanvasPixelAt(x, y);
    EXPECT_TRUE(PumpUntil([&] { return std::make_pair(input_.MouseX(), input_.MouseY()) == want; }))
        << "screen " << x << ", " << y << " gave " << input_.MouseX() << ", " << input_.MouseY()
        << " not " << want.first << ", " << want.second;
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, ScaledWindow,
                         ::testing::Values(ScaledScreen{1280, 1024, 24, {0, 32, 1280, 960}},
                                           ScaledScreen{1280, 800, 24, {107, 0, 1066, 800}},
                                           ScaledScreen{800, 600, 24, {0, 0, 800, 600}},
                                           ScaledScreen{1920, 1080, 16, {240, 0, 1440, 1080}}),
                         [](const auto& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height) + "x" +
                                  std::to_string(info.param.depth);
                         });

// Without a screen SDL would fall back to drawing into memory; that must not
// pass for an open display.
TEST(NoDisplay, OpenFailsAndTheBackendStaysHarmless) {
  const char* saved = std::getenv("DISPLAY");
  const std::string previous = saved != nullptr ? saved : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  for (const char* driver : {"", "offscreen", "dummy", "x11"}) {
    setenv("SDL_VIDEODRIVER", driver, 1);
    SdlBackend backend;
    InputState input;
    EXPECT_FALSE(backend.Open(input)) << "driver '" << driver << "'";
    EXPECT_EQ(backend.Window(), nullptr);
    backend.PumpEvents(input);
    backend.PresentWhole(Canvas{});
  }
  unsetenv("SDL_VIDEODRIVER");
  if (saved != nullptr) setenv("DISPLAY", previous.c_str(), 1);
}

}  // namespace
}  // namespace tug
