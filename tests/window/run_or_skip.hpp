#pragma once
// For a test program that ctest runs as one test (add_test): a run whose
// every test was skipped returns a code of its own, which the test's
// SKIP_RETURN_CODE makes ctest show as skipped rather than passed.
#include <gtest/gtest.h>

namespace tug::testing {

inline constexpr int kSkippedReturnCode = 77;

// RUN_ALL_TESTS, but kSkippedReturnCode when every test that ran was skipped.
inline int RunAllTestsOrSkip() {
  const int result = RUN_ALL_TESTS();
  const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
  const bool allSkipped = unit.test_to_run_count() > 0 && unit.skipped_test_count() == unit.test_to_run_count();
  return result == 0 && allSkipped ? kSkippedReturnCode : result;
}

}  // namespace tug::testing
