// Systems with threads.
#include <memory>
#include <system_error>
#include <thread>

#include "work_aside.hpp"

namespace tug {

std::function<void()> StartOwnThread(const std::function<void()>& work) {
  try {
    // Shared, because std::function needs a copyable callable and a lambda holding a std::thread
    // itself could not be copied.
    auto thread = std::make_shared<std::thread>(work);
    return [thread] {
      if (thread->joinable()) thread->join();
    };
  } catch (const std::system_error&) {
    return nullptr;
  }
}

std::optional<std::chrono::steady_clock::time_point>& SliceBegan() {
  // Starts empty on each new thread, so PauseWorkAside returns at once in work on its own thread.
  thread_local std::optional<std::chrono::steady_clock::time_point> began;
  return began;
}

}  // namespace tug
