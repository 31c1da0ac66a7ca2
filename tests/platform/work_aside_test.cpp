// Work aside on a system with threads: it runs beside the program.
#include "work_aside.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace tug {
namespace {

// Waits (a generous while at most) until `flag` is set.
bool Await(const std::atomic<bool>& flag) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!flag.load()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// The work and the program each wait for the other to have begun: done one
// after the other, the first would wait in vain.
TEST(WorkAside, RunsBesideTheProgramAndIsDoneWhenWaitedFor) {
  std::atomic<bool> workBegun{false}, programGoesOn{false};
  bool workSawProgram = false, workDone = false;
  WorkAside work([&] {
    workBegun = true;
    workSawProgram = Await(programGoesOn);
    workDone = true;
  });
  programGoesOn = true;
  EXPECT_TRUE(Await(workBegun));
  work.Wait();
  EXPECT_TRUE(workSawProgram);
  EXPECT_TRUE(workDone) << "Wait returned before the work was done";
  work.Wait();  // waiting again is harmless
}

TEST(WorkAside, IsWaitedForWhenTheProgramThrows) {
  std::atomic<bool> workDone{false};
  EXPECT_THROW(
      {
        WorkAside work([&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
          workDone = true;
        });
        throw std::runtime_error("the program");
      },
      std::runtime_error);
  EXPECT_TRUE(workDone);
}

TEST(WorkAside, WithAThreadOfItsOwnNothingWaitsForTheProgram) {
  std::atomic<bool> release{false};
  std::atomic<int> runs{0};
  WorkAside work([&] {
    Await(release);
    ++runs;
  });
  DoWorkSetAside();  // returns at once: the work is not the program's to do
  EXPECT_EQ(runs.load(), 0);
  release = true;
  work.Wait();
  EXPECT_EQ(runs.load(), 1);
}

}  // namespace
}  // namespace tug
