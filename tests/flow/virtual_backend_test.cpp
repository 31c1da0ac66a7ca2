/*
 * Pins down how VirtualBackend keeps time, takes in scripted steps and keeps the presented frame.
 * Open comes first and clears the InputState. PresentWhole then moves the clock to the next
 * vertical blank, while PumpEvents spends a microsecond and feeds due steps into the input.
 */
#include "virtual_backend.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "canvas.hpp"
#include "input.hpp"

namespace tug {
namespace {

TEST(VirtualBackendTest, OpeningStartsTheClockAndClearsInput) {
  // The input is dirty before Open, so the checks below prove a reset rather than untouched
  // defaults.
  InputState input;
  input.PointerMoved(3, 4);
  input.ButtonDown(1);
  input.KeyDown(kKeyEnter, false);
  VirtualBackend backend;
  ASSERT_TRUE(backend.Open(input));
  EXPECT_EQ(backend.Now(), 0);
  EXPECT_EQ(backend.Frames(), 0);
  EXPECT_EQ(input.MouseX(), 512);
  EXPECT_EQ(input.MouseY(), 384);
  EXPECT_FALSE(input.MouseDown(1));
  EXPECT_EQ(input.TakeKeyHits(kKeyEnter), 0);
  for (const std::uint32_t pixel : backend.LastFrame()) ASSERT_EQ(pixel, 0u);
}

// Presents land on exact multiples of 1/60 s, always strictly after now; a
// query costs one microsecond.
TEST(VirtualBackendTest, PresentsWaitForTheNextVerticalBlank) {
  InputState input;
  Canvas canvas;
  VirtualBackend backend;
  backend.Open(input);
  backend.PresentWhole(canvas);
  EXPECT_EQ(backend.Now(), kTicksPerFrame);
  backend.PresentWhole(canvas);
  EXPECT_EQ(backend.Now(), 2 * kTicksPerFrame);
  // One query moves the clock just past blank 2, yet the next present still lands on blank 3:
  // query time is absorbed, not added.
  backend.PumpEvents(input);
  EXPECT_EQ(backend.Now(), 2 * kTicksPerFrame + kTicksPerMicrosecond);
  backend.PresentWhole(canvas);
  EXPECT_EQ(backend.Now(), 3 * kTicksPerFrame);
  EXPECT_EQ(backend.Frames(), 3);
  // Sixty frames are exactly one second: no rounding accumulates.
  for (int i = 0; i < 57; ++i) backend.PresentWhole(canvas);
  EXPECT_EQ(backend.Now(), kTicksPerSecond);
  // A second of queries alone also reaches the next vertical blank.
  for (int i = 0; i < 16667; ++i) backend.PumpEvents(input);
  // 16667 queries last just over one frame (16666.67 microseconds), so the first blank after the
  // full second has passed and this present lands on the second.
  backend.PresentWhole(canvas);
  EXPECT_EQ(backend.Now(), kTicksPerSecond + 2 * kTicksPerFrame);
}

TEST(VirtualBackendTest, KeepsACopyOfThePresentedFrame) {
  InputState input;
  Canvas canvas;
  VirtualBackend backend;
  backend.Open(input);
  canvas.DrawRect(0, 0, 1, 1);
  backend.PresentWhole(canvas);
  canvas.Cls();
  // The canvas is cleared by now, so white can come only from the backend's own copy.
  EXPECT_EQ(backend.LastFrame()[0], 0xFFFFFFu);
  EXPECT_EQ(backend.LastFrame()[1], 0u);
}

// Each step counts from the moment the step before it was taken in, and is
// taken in by the first query at or after it is due.
TEST(VirtualBackendTest, StepsAreTakenInByTheFirstQueryWhenDue) {
  InputState input;
  Canvas canvas;
  VirtualBackend backend({{StepKind::Frames, 2},
                          {StepKind::Down, 1},
                          {StepKind::Wait, 1},
                          {StepKind::Move, 0, 7, 8}});
  backend.Open(input);
  backend.PresentWhole(canvas);
  backend.PumpEvents(input);
  EXPECT_FALSE(input.MouseDown(1));
  backend.PresentWhole(canvas);
  EXPECT_FALSE(input.MouseDown(1)) << "nothing is taken in without a query";
  backend.PumpEvents(input);
  EXPECT_TRUE(input.MouseDown(1));
  const Ticks downAt = backend.LastTakeInTime();
  // The take-in is stamped before the query's own microsecond is added, so it falls exactly on
  // blank 2.
  EXPECT_EQ(downAt, 2 * kTicksPerFrame);
  // The query that took in Down used one microsecond, so this loop runs 999 times; its last query
  // starts at 999 microseconds, before the wait is due.
  while (backend.Now() < downAt + kTicksPerMillisecond) {
    EXPECT_EQ(input.MouseX(), 512);
    backend.PumpEvents(input);
  }
  EXPECT_FALSE(backend.AllStepsTakenIn());
  backend.PumpEvents(input);
  EXPECT_EQ(input.MouseX(), 7);
  EXPECT_EQ(input.MouseY(), 8);
  EXPECT_TRUE(backend.AllStepsTakenIn());
  EXPECT_EQ(backend.LastTakeInTime(), downAt + kTicksPerMillisecond);
}

TEST(VirtualBackendTest, KeyStepsAndSystemEvents) {
  InputState input;
  // None of these steps waits, so one query takes in all four in order; Unfocus, coming last,
  // wipes the button and key hit set before it.
  VirtualBackend backend({{StepKind::KeyHit, kKeyEnter},
                          {StepKind::Down, 2},
                          {StepKind::Close},
                          {StepKind::Unfocus}});
  backend.Open(input);
  backend.PumpEvents(input);
  EXPECT_EQ(backend.CloseRequests(), 1);
  EXPECT_FALSE(backend.Focused());
  EXPECT_FALSE(input.MouseDown(2)) << "losing the focus clears the buttons";
  EXPECT_EQ(input.TakeKeyHits(kKeyEnter), 0) << "and the key hits";

  VirtualBackend again({{StepKind::Focus}, {StepKind::KeyHit, kKeyEscape}});
  again.Open(input);
  again.PumpEvents(input);
  EXPECT_TRUE(again.Focused());
  EXPECT_EQ(input.TakeKeyHits(kKeyEscape), 1);
}

TEST(VirtualBackendTest, HooksCanStopARun) {
  InputState input;
  Canvas canvas;
  VirtualBackend backend;
  backend.Open(input);
  int presents = 0;
  // The first present passes, and the throw on the second must leave PresentWhole uncaught.
  backend.onPresent = [&] {
    if (++presents == 2) throw StopRun{};
  };
  backend.PresentWhole(canvas);
  EXPECT_THROW(backend.PresentWhole(canvas), StopRun);
  backend.onPump = [] { throw StopRun{}; };
  EXPECT_THROW(backend.PumpEvents(input), StopRun);
}

}  // namespace
}  // namespace tug
