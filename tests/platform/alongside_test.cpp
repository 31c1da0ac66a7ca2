#include "alongside.hpp"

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

// Each piece of work waits for the other to have begun: done one after the
// other, the first would wait in vain.
TEST(RunAlongside, BothRunAtTheSameTimeAndAreDoneOnReturn) {
  std::atomic<bool> asideBegun{false}, hereBegun{false};
  bool asideSawHere = false, hereSawAside = false, asideDone = false;
  RunAlongside(
      [&] {
        asideBegun = true;
        asideSawHere = Await(hereBegun);
        asideDone = true;
      },
      [&] {
        hereBegun = true;
        hereSawAside = Await(asideBegun);
      });
  EXPECT_TRUE(asideSawHere);
  EXPECT_TRUE(hereSawAside);
  EXPECT_TRUE(asideDone) << "returned before the work aside was done";
}

TEST(RunAlongside, WorkThatThrowsHereStillWaitsForTheWorkAside) {
  std::atomic<bool> asideDone{false};
  EXPECT_THROW(RunAlongside(
                   [&] {
                     std::this_thread::sleep_for(std::chrono::milliseconds(20));
                     asideDone = true;
                   },
                   [] { throw std::runtime_error("here"); }),
               std::runtime_error);
  EXPECT_TRUE(asideDone);
}

}  // namespace
}  // namespace tug
