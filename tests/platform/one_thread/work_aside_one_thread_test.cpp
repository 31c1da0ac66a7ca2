// Work aside where no thread can be had (the web build): it waits for the
// program, which does it when it has shown a frame or when it waits for it.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "work_aside.hpp"

namespace tug {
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

}  // namespace
}  // namespace tug
