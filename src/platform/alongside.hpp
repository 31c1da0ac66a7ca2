#pragma once
// Two pieces of work that wait on different things (one on the window
// system, the other on the processor) done at the same time.
#include <functional>

namespace tug {

// Runs `aside` on a thread of its own while `here` runs on the calling
// thread, and returns once both are done. Where no second thread can be had
// (the system has none, or it cannot be started) `aside` runs first, then
// `here`. The two must share nothing but what they are given.
void RunAlongside(const std::function<void()>& aside, const std::function<void()>& here);

}  // namespace tug
