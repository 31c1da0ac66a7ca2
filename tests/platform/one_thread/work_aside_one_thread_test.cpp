// Work aside where no thread can be had (the web build): it waits for the
// program, which does it when it has shown a frame or when it waits for it.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "work_aside.hpp"

namespace tug {

// The system's turns, as the active backend would give them (platform.cpp):
// when each began.
std::vector<std::chrono::steady_clock::time_point> systemTurns;
void LetSystemRun() { systemTurns.push_back(std::chrono::steady_clock::now()); }

namespace {

TEST(WorkAsideOnOneThread, WaitsUntilTheProgramDoesItInTheOrderSetAside) {
  std::string done;
  WorkAside first([&] { done += "1"; });
  WorkAside second([&] { done += "2"; });
  EXPECT_EQ(done, "");
  DoWorkSetAside();
  EXPECT_EQ(done, "12");
  first.Wait();
  second.Wait();
  DoWorkSetAside();
  EXPECT_EQ(done, "12") << "work was done twice";
}

TEST(WorkAsideOnOneThread, WaitingForWorkDoesItThenAndLeavesTheRestWaiting) {
  std::string done;
  WorkAside first([&] { done += "1"; });
  WorkAside second([&] { done += "2"; });
  second.Wait();
  EXPECT_EQ(done, "2");
  DoWorkSetAside();
  EXPECT_EQ(done, "21");
}

TEST(WorkAsideOnOneThread, WorkIsDoneByTheTimeItGoes) {
  std::string done;
  { WorkAside work([&] { done += "1"; }); }
  EXPECT_EQ(done, "1");
  DoWorkSetAside();
  EXPECT_EQ(done, "1");
}

TEST(WorkAsideOnOneThread, WorkThatThrowsIsNotDoneAgain) {
  int runs = 0;
  WorkAside work([&] {
    ++runs;
    throw std::runtime_error("work");
  });
  EXPECT_THROW(DoWorkSetAside(), std::runtime_error);
  work.Wait();
  DoWorkSetAside();
  EXPECT_EQ(runs, 1);
}

// Work that takes several slices' time begins in a turn of its own and lets
// the system run between its slices, never sooner than a slice after it
// began or after the system's last turn; a pause outside such work does
// nothing.
TEST(WorkAsideOnOneThread, LongWorkLetsTheSystemRunOnceASlice) {
  using Clock = std::chrono::steady_clock;
  const auto slice = std::chrono::milliseconds(kWorkSliceMs);
  systemTurns.clear();
  PauseWorkAside();
  EXPECT_TRUE(systemTurns.empty()) << "paused outside any work";
  Clock::time_point began;
  WorkAside work([&] {
    began = Clock::now();
    while (Clock::now() - began < 4 * slice) PauseWorkAside();
  });
  DoWorkSetAside();
  // One turn before the work, then one after each slice of it.
  ASSERT_GE(systemTurns.size(), 2u);
  EXPECT_LE(systemTurns.size(), 5u);
  EXPECT_LE(systemTurns[0], began);
  // The slice is counted from the turn before the work, which the work's own
  // first look at the clock comes a moment after.
  for (std::size_t i = 1; i < systemTurns.size(); ++i) EXPECT_GE(systemTurns[i] - systemTurns[i - 1], slice);
  systemTurns.clear();
  PauseWorkAside();
  EXPECT_TRUE(systemTurns.empty()) << "paused once the work was done";
}

// Work the program waits for is done in one piece: the program cannot go on
// before it, so pauses would only delay it.
TEST(WorkAsideOnOneThread, WorkWaitedForIsDoneWithoutPauses) {
  using Clock = std::chrono::steady_clock;
  const auto slice = std::chrono::milliseconds(kWorkSliceMs);
  systemTurns.clear();
  WorkAside work([&] {
    const Clock::time_point began = Clock::now();
    while (Clock::now() - began < 3 * slice) PauseWorkAside();
  });
  work.Wait();
  EXPECT_TRUE(systemTurns.empty()) << systemTurns.size() << " turns given while the program waited";
}

}  // namespace
}  // namespace tug
