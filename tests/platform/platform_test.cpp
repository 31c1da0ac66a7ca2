/*
 * Checks how the platform's free functions divide their work: queries read one shared input state,
 * drawing goes to one shared canvas, and opening, showing and pumping events go to the active
 * backend. A recording backend counts these calls and feeds in scripted input. Backend, input and
 * canvas outlive a test, so the fixture resets them around each one.
 */
#include "platform.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "work_aside.hpp"

namespace tug {
namespace {

// Records what the free functions ask of it; each pump delivers the next
// scripted change to the input state.
class RecordingBackend : public Backend {
 public:
  bool Open(InputState& input) override {
    ++opens;
    input.ClearKeysAndButtons();
    return openSucceeds;
  }
  // One pixel is enough, since the test that reads this list draws a single pixel at the origin.
  void Present(const Canvas& canvas, std::span<const Rect>) override { presented.push_back(canvas.Pixel(0, 0)); }
  void PumpEvents(InputState& input) override {
    ++pumps;
    // The count is already raised, so pump 1 runs script[0]. Pumps past the end are counted but
    // change nothing.
    if (pumps <= static_cast<int>(script.size())) script[pumps - 1](input);
  }
  void LetSystemRun() override { ++systemTurns; }

  bool openSucceeds = true;
  int opens = 0;
  int pumps = 0;
  int systemTurns = 0;
  std::vector<std::uint32_t> presented;
  std::vector<void (*)(InputState&)> script;
};

class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override {
    // The test's backend was a local and is gone by now, so its pointer must be dropped first.
    UseBackend(nullptr);
    Reset();
  }
  static void Reset() {
    TheInput() = InputState();
    TheCanvas().Cls();
    // Clearing keeps the drawing colour, so it is set apart; tests that set no colour expect
    // white.
    TheCanvas().SetColor(255, 255, 255);
  }
};

// The system's turn goes to the active backend; work on a thread of its own
// never gives one, however long it takes.
TEST_F(PlatformTest, OnlyWorkOnTheProgramsThreadLetsTheSystemRun) {
  RecordingBackend backend;
  UseBackend(&backend);
  LetSystemRun();
  EXPECT_EQ(backend.systemTurns, 1);
  WorkAside work([] {
    const auto began = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - began < std::chrono::milliseconds(3 * kWorkSliceMs)) PauseWorkAside();
  });
  work.Wait();
  EXPECT_EQ(backend.systemTurns, 1);
  UseBackend(nullptr);
  LetSystemRun();  // without a backend, nothing
}

TEST_F(PlatformTest, WithoutABackendQueriesReadTheStateAndNothingIsShown) {
  UseBackend(nullptr);
  EXPECT_FALSE(OpenDisplay());
  TheInput().PointerMoved(7, 9);
  TheInput().ButtonDown(2);
  TheInput().KeyDown(kKeyEscape, false);
  EXPECT_EQ(MouseX(), 7);
  EXPECT_EQ(MouseY(), 9);
  EXPECT_TRUE(MouseDown(2));
  EXPECT_EQ(KeyHit(kKeyEscape), 1);
  // The first query used up the hit.
  EXPECT_EQ(KeyHit(kKeyEscape), 0);
  FlushMouse();
  EXPECT_FALSE(MouseDown(2));
  Flip();
}

TEST_F(PlatformTest, EveryQueryFirstTakesInPendingEvents) {
  RecordingBackend backend;
  backend.script = {
      [](InputState& in) { in.PointerMoved(40, 50); },
      [](InputState& in) { in.PointerMoved(41, 51); },
      [](InputState& in) { in.ButtonDown(1); },
      [](InputState& in) { in.KeyDown(kKeyEnter, false); },
      [](InputState& in) { in.ButtonDown(3); },
  };
  UseBackend(&backend);
  EXPECT_EQ(MouseX(), 40);
  // This query's own pump brings the second move, hence 51 and not 50.
  EXPECT_EQ(MouseY(), 51);
  EXPECT_TRUE(MouseDown(1));
  EXPECT_EQ(KeyHit(kKeyEnter), 1);
  // The flush takes in the press of button 3 first, then drops it.
  FlushMouse();
  EXPECT_FALSE(MouseDown(3));
  // Five scripted events, plus the pump of the last MouseDown, which finds the script at its end.
  EXPECT_EQ(backend.pumps, 6);
}

TEST_F(PlatformTest, OpenAndFlipGoToTheBackendAndDrawingGoesToTheCanvas) {
  RecordingBackend backend;
  UseBackend(&backend);
  TheInput().KeyDown(kKeyEnter, false);
  EXPECT_TRUE(OpenDisplay());
  EXPECT_EQ(backend.opens, 1);
  // Reads the state directly, without a pump: opening has cleared the earlier press.
  EXPECT_EQ(TheInput().TakeKeyHits(kKeyEnter), 0);
  backend.openSucceeds = false;
  EXPECT_FALSE(OpenDisplay());

  SetColor(1, 2, 3);
  DrawRect(0, 0, 1, 1);
  Flip();
  Cls();
  Flip();
  EXPECT_EQ(backend.presented, (std::vector<std::uint32_t>{0x010203, 0}));
  EXPECT_EQ(TheCanvas().Color(), (Rgb{1, 2, 3}));
}

TEST_F(PlatformTest, FreeDrawingFunctionsReachTheOneCanvas) {
  DrawLine(0, 1, 3, 1, false);
  DrawOval(10, 10, 1, 1);
  DrawText("|", 20, 0);
  const Picture picture{1, 1, {0xFF808080}};
  DrawPicture(&picture, 30, 0);
  DrawPicture(nullptr, 31, 0);
  const Canvas& canvas = TheCanvas();
  EXPECT_EQ(canvas.Pixel(2, 1), 0xFFFFFFu);
  // With false as last argument the line leaves out its end point: x 0 to 2 are lit, 3 is not.
  EXPECT_EQ(canvas.Pixel(3, 1), 0u);
  EXPECT_EQ(canvas.Pixel(10, 10), 0xFFFFFFu);
  EXPECT_EQ(canvas.Pixel(23, 5), 0xFFFFFFu);
  EXPECT_EQ(canvas.Pixel(30, 0), 0x808080u);
  EXPECT_EQ(canvas.Pixel(31, 0), 0u);
}

}  // namespace
}  // namespace tug
