// The browser backend's own rules, with the page's JavaScript half replaced by
// a page kept in this test: what is put to the canvas, how events and waits
// are taken in. Which animation frames show a frame: frame_pacer_test.cpp.
#include "browser_backend.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <deque>
#include <vector>

namespace {

struct FakePage {
  bool hasCanvas = true;
  std::deque<std::array<int, tug::kPageEventInts>> queue;
  std::vector<tug::Rect> puts;  // every rectangle put, in order
  std::vector<std::uint32_t> rgbaAtPut;  // the first put rectangle's first pixel, as R G B A bytes
  int putCalls = 0;
  double nowMs = 0;
  double frameMs = 1000.0 / 60;  // the page's animation frame period
  int frameWaits = 0;
  int eventWaits = 0;
  double lastWaitTimeoutMs = 0;
  int rests = 0;
  int letRuns = 0;  // turns the program gave the page
  double restedReported = 0;  // frames the page was told were rested
  double restMs = 0;  // how long each rest lasts
  // Queued by each rest in turn.
  std::deque<std::vector<std::array<int, tug::kPageEventInts>>> eventsDuringRest;
  // Queued by the next wait for an event, as a user's action would be.
  std::vector<std::array<int, tug::kPageEventInts>> eventsDuringWait;
  // The numbers of the event kinds and keys the page was told, and those it
  // knew when the display opened.
  std::array<int, 8> names{};
  std::array<int, 8> namesAtOpen{};
};
FakePage page;

}  // namespace

extern "C" {
void tug_page_name_events(int pointer, int buttonDown, int buttonUp, int keyDown, int keyUp, int focus, int enter,
                          int escape) {
  page.names = {pointer, buttonDown, buttonUp, keyDown, keyUp, focus, enter, escape};
}
int tug_page_open() {
  page.namesAtOpen = page.names;
  return page.hasCanvas ? 1 : 0;
}
void tug_page_put(const std::uint8_t* rgba, const int* rects, int count) {
  ++page.putCalls;
  for (int i = 0; i < count; ++i) {
    const int* r = rects + 4 * i;
    page.puts.push_back({r[0], r[1], r[2], r[3]});
    std::uint32_t bytes = 0;
    std::memcpy(&bytes, rgba + 4 * (static_cast<std::size_t>(r[1]) * tug::kScreenWidth + static_cast<std::size_t>(r[0])), 4);
    page.rgbaAtPut.push_back(bytes);
  }
}
double tug_page_next_frame() {
  ++page.frameWaits;
  page.nowMs += page.frameMs;
  return page.nowMs;
}
int tug_page_take_events(int* events, int capacity) {
  int n = 0;
  for (; n < capacity && !page.queue.empty(); ++n) {
    std::memcpy(events + 4 * n, page.queue.front().data(), sizeof(int) * 4);
    page.queue.pop_front();
  }
  return n;
}
void tug_page_wait_event(double timeoutMs) {
  ++page.eventWaits;
  page.lastWaitTimeoutMs = timeoutMs;
  // With nothing to come, a bounded wait passes its whole time.
  if (page.eventsDuringWait.empty() && timeoutMs >= 0) page.nowMs += timeoutMs;
  for (const auto& e : page.eventsDuringWait) page.queue.push_back(e);
  page.eventsDuringWait.clear();
}
double tug_page_now() { return page.nowMs; }
void tug_page_rested(double count) { page.restedReported += count; }
void tug_page_let_run() { ++page.letRuns; }
void tug_page_rest() {
  ++page.rests;
  page.nowMs += page.restMs;
  if (page.eventsDuringRest.empty()) return;
  for (const auto& e : page.eventsDuringRest.front()) page.queue.push_back(e);
  page.eventsDuringRest.pop_front();
}
}

namespace tug {
namespace {

constexpr int kPointer = static_cast<int>(PageEventKind::Pointer);
constexpr int kDown = static_cast<int>(PageEventKind::ButtonDown);
constexpr int kUp = static_cast<int>(PageEventKind::ButtonUp);
constexpr int kKeyDown = static_cast<int>(PageEventKind::KeyDown);
constexpr int kKeyUp = static_cast<int>(PageEventKind::KeyUp);
constexpr int kFocus = static_cast<int>(PageEventKind::Focus);

class BrowserBackendTest : public ::testing::Test {
 protected:
  void SetUp() override { page = FakePage{}; }
};

TEST(CopyToRgbaTest, WritesTheRectangleOpaqueInRgbOrderAndNothingElse) {
  Canvas canvas;
  canvas.SetColor(0x12, 0x34, 0x56);
  canvas.DrawRect(0, 0, kScreenWidth, kScreenHeight);
  std::vector<std::uint8_t> rgba(std::size_t{4} * kScreenWidth * kScreenHeight, 0);
  EXPECT_EQ(CopyToRgba(canvas, Rect{10, 20, 3, 2}, rgba), (Rect{10, 20, 3, 2}));
  auto at = [&](int x, int y) {
    const std::size_t i = 4 * (static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x));
    return std::array<int, 4>{rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
  };
  EXPECT_EQ(at(10, 20), (std::array<int, 4>{0x12, 0x34, 0x56, 255}));
  EXPECT_EQ(at(12, 21), (std::array<int, 4>{0x12, 0x34, 0x56, 255}));
  for (const auto& [x, y] : {std::pair{9, 20}, {13, 20}, {10, 19}, {10, 22}}) {
    EXPECT_EQ(at(x, y), (std::array<int, 4>{0, 0, 0, 0})) << x << "," << y;
  }
}

TEST(CopyToRgbaTest, ClipsToTheCanvas) {
  Canvas canvas;
  std::vector<std::uint8_t> rgba(std::size_t{4} * kScreenWidth * kScreenHeight, 0);
  struct Case {
    Rect in, out;
  };
  for (const Case c : {Case{{-5, -5, 10, 10}, {0, 0, 5, 5}},
                       Case{{1020, 760, 100, 100}, {1020, 760, 4, 8}},
                       Case{{0, 0, kScreenWidth, kScreenHeight}, kWholeScreen},
                       Case{{kScreenWidth, 0, 5, 5}, {}},
                       Case{{0, -10, 5, 10}, {}},
                       Case{{2'147'483'000, 5, 2'000, 5}, {}},
                       Case{{5, 5, 0, 5}, {}}}) {
    EXPECT_EQ(CopyToRgba(canvas, c.in, rgba), c.out);
  }
  // Too small a picture is not written at all.
  std::vector<std::uint8_t> small(16, 7);
  EXPECT_EQ(CopyToRgba(canvas, Rect{0, 0, 1, 1}, small), Rect{});
  EXPECT_EQ(small, std::vector<std::uint8_t>(16, 7));
}

TEST(TakePageEventTest, EventsChangeTheInputStateAsTheirKindSays) {
  InputState input;
  TakePageEvent({kPointer, 100, 200, 0}, input);
  EXPECT_EQ(input.MouseX(), 100);
  EXPECT_EQ(input.MouseY(), 200);
  TakePageEvent({kDown, 300, 400, 1}, input);
  EXPECT_EQ(input.MouseX(), 300);
  EXPECT_TRUE(input.MouseDown(1));
  TakePageEvent({kDown, 300, 400, 2}, input);
  TakePageEvent({kUp, 310, 410, 1}, input);
  EXPECT_EQ(input.MouseY(), 410);
  EXPECT_FALSE(input.MouseDown(1));
  EXPECT_TRUE(input.MouseDown(2));
  // A repeat is not a new hit.
  TakePageEvent({kKeyDown, kKeyEnter, 0, 0}, input);
  TakePageEvent({kKeyDown, kKeyEnter, 1, 0}, input);
  EXPECT_EQ(input.TakeKeyHits(kKeyEnter), 1);
  TakePageEvent({kKeyUp, kKeyEnter, 0, 0}, input);
  TakePageEvent({kKeyDown, kKeyEscape, 0, 0}, input);
  // Losing (or regaining) the focus clears keys and buttons, not the pointer.
  TakePageEvent({kFocus, 0, 0, 0}, input);
  EXPECT_FALSE(input.MouseDown(2));
  EXPECT_EQ(input.TakeKeyHits(kKeyEscape), 0);
  EXPECT_EQ(input.MouseX(), 310);
  // Unknown kinds, buttons and keys change nothing.
  for (const PageEvent e : {PageEvent{0, 1, 1, 1}, PageEvent{99, 1, 1, 1}, PageEvent{kDown, 5, 5, 4},
                            PageEvent{kKeyDown, 300, 0, 0}, PageEvent{kKeyDown, -1, 0, 0}}) {
    TakePageEvent(e, input);
  }
  EXPECT_FALSE(input.MouseDown(1));
  EXPECT_EQ(input.TakeKeyHits(kKeyEscape), 0);
}

TEST_F(BrowserBackendTest, OpeningDropsEarlierEventsAndCentresThePointer) {
  page.queue.push_back({kKeyDown, kKeyEnter, 0, 0});
  BrowserBackend backend;
  InputState input;
  ASSERT_TRUE(backend.Open(input));
  backend.PumpEvents(input);
  EXPECT_EQ(input.TakeKeyHits(kKeyEnter), 0);
  EXPECT_EQ(input.MouseX(), kScreenWidth / 2);
  EXPECT_EQ(input.MouseY(), kScreenHeight / 2);

  page.hasCanvas = false;
  EXPECT_FALSE(BrowserBackend().Open(input));
}

// The page queues events and passes keys by the program's own numbers, told
// before the display opens, so that the two sides cannot differ.
// Long work's pause hands the thread to the page and nothing else: no frame,
// no event taken in.
TEST_F(BrowserBackendTest, LettingTheSystemRunGivesThePageATurn) {
  BrowserBackend backend;
  InputState input;
  ASSERT_TRUE(backend.Open(input));
  page.queue.push_back({kKeyDown, kKeyEnter, 0, 0});
  backend.LetSystemRun();
  EXPECT_EQ(page.letRuns, 1);
  EXPECT_EQ(page.frameWaits, 0);
  EXPECT_EQ(page.queue.size(), 1u);
}

TEST_F(BrowserBackendTest, OpeningTellsThePageTheNumbersOfEventKindsAndKeys) {
  BrowserBackend backend;
  InputState input;
  ASSERT_TRUE(backend.Open(input));
  const std::array<int, 8> expected{kPointer, kDown, kUp, kKeyDown, kKeyUp, kFocus, kKeyEnter, kKeyEscape};
  EXPECT_EQ(page.namesAtOpen, expected);
}

TEST_F(BrowserBackendTest, PresentPutsOnlyTheChangedRectanglesThenWaitsForAFrameOnTheGrid) {
  BrowserBackend backend;
  InputState input;
  ASSERT_TRUE(backend.Open(input));
  Canvas canvas;
  canvas.SetColor(255, 0, 0);
  canvas.DrawRect(0, 0, kScreenWidth, kScreenHeight);
  const std::array<Rect, 2> changed{{{5, 6, 7, 8}, {1000, 700, 100, 100}}};
  backend.Present(canvas, changed);
  EXPECT_EQ(page.puts, (std::vector<Rect>{{5, 6, 7, 8}, {1000, 700, 24, 68}}));
  EXPECT_EQ(page.rgbaAtPut.front(), 0xFF0000FFu);  // R, G, B, A in memory order

  // Nothing new: a frame without rectangles, still paced.
  page.puts.clear();
  page.frameMs = 1000.0 / 120;
  page.frameWaits = 0;
  for (int i = 0; i < 10; ++i) backend.Present(canvas, {});
  EXPECT_TRUE(page.puts.empty());
  EXPECT_EQ(page.putCalls, 11);
  EXPECT_NEAR(page.frameWaits, 20, 1) << "at 120 Hz every other frame shows";
}

TEST_F(BrowserBackendTest, PumpTakesEveryQueuedEventHoweverMany) {
  BrowserBackend backend;
  InputState input;
  ASSERT_TRUE(backend.Open(input));
  for (int i = 0; i < 1000; ++i) page.queue.push_back({kPointer, i, i, 0});
  page.queue.push_back({kKeyDown, kKeyEscape, 0, 0});
  backend.PumpEvents(input);
  EXPECT_TRUE(page.queue.empty());
  EXPECT_EQ(input.MouseX(), 999);
  EXPECT_EQ(input.TakeKeyHits(kKeyEscape), 1);
  EXPECT_EQ(page.eventWaits, 0);
}

TEST_F(BrowserBackendTest, ARunOfQuietQueriesWaitsForTheNextEvent) {
  BrowserBackend backend;
  InputState input;
  ASSERT_TRUE(backend.Open(input));
  input.ButtonDown(1);
  // Pressed long before: its release is not held back.
  page.nowMs = 1000;
  page.eventsDuringWait.push_back({kUp, 1, 2, 1});
  // What a wait for the button's release does: query, query, query...
  int queries = 0;
  while (input.MouseDown(1)) {
    backend.PumpEvents(input);
    ASSERT_LE(++queries, RestWatch::kQuietQueries + 1) << "the wait never let the page run";
  }
  EXPECT_EQ(queries, RestWatch::kQuietQueries + 1);
  EXPECT_EQ(page.eventWaits, 1);
  EXPECT_EQ(input.MouseX(), 1);

  // A frame's own queries, a present between each batch, never wait.
  const Canvas canvas;
  for (int frame = 0; frame < 100; ++frame) {
    for (int i = 0; i < 200; ++i) backend.PumpEvents(input);
    backend.Present(canvas, {});
  }
  EXPECT_EQ(page.eventWaits, 1);
}

// A press and its release queued together (a tap): the button counts as held
// for one frame period from the query that took them in, and the wait for
// its release sleeps until then, not until some later event.
TEST_F(BrowserBackendTest, APressAndReleaseTogetherHoldTheButtonOneFramePeriod) {
  BrowserBackend backend;
  InputState input;
  ASSERT_TRUE(backend.Open(input));
  page.nowMs = 500;
  page.queue.push_back({kDown, 100, 663, 1});
  page.queue.push_back({kUp, 100, 663, 1});
  backend.PumpEvents(input);
  ASSERT_TRUE(input.MouseDown(1));
  while (input.MouseDown(1)) {
    backend.PumpEvents(input);
    ASSERT_LE(page.eventWaits, 1) << "the wait slept past the release";
  }
  EXPECT_EQ(page.eventWaits, 1);
  EXPECT_EQ(page.lastWaitTimeoutMs, 17);
  EXPECT_GE(page.nowMs, 500 + 1000.0 / 60);
}

// After a frame that put nothing and took in no input the program rests: no
// animation frame is asked for, pointer motion alone leaves it resting, a
// press wakes it, and the frames that passed are counted from the page's
// clock on the frames' grid.
TEST_F(BrowserBackendTest, RestWaitsForInputAndCountsTheFramesThatPassed) {
  BrowserBackend backend;
  InputState input;
  ASSERT_TRUE(backend.Open(input));
  const Canvas canvas;
  backend.Present(canvas, std::span<const Rect>(&kWholeScreen, 1));
  EXPECT_EQ(backend.Rest(input), 0) << "the frame put something";
  backend.Present(canvas, {});
  const double lastFrameMs = page.nowMs;
  const int frameWaits = page.frameWaits;
  page.restMs = 500;
  page.eventsDuringRest.push_back({{kPointer, 10, 20, 0}});
  page.eventsDuringRest.push_back({{kPointer, 30, 40, 0}, {kDown, 50, 60, 1}});
  const std::int64_t rested = backend.Rest(input);
  EXPECT_EQ(page.rests, 2) << "the pointer's move left it resting";
  EXPECT_EQ(page.frameWaits, frameWaits) << "no animation frame meanwhile";
  EXPECT_EQ(rested, 60) << "a second";
  EXPECT_EQ(page.restedReported, 60) << "told to the page";
  EXPECT_GE(page.nowMs, lastFrameMs + 1000);
  EXPECT_TRUE(input.MouseDown(1));
  EXPECT_EQ(input.MouseX(), 50);
  // The frame after the wake-up took in input: no rest after it.
  backend.Present(canvas, {});
  EXPECT_EQ(backend.Rest(input), 0);
}

}  // namespace
}  // namespace tug
