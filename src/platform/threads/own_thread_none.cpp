// Systems without threads (the web build): work set aside waits for the program.
#include "work_aside.hpp"

namespace tug {

std::function<void()> StartOwnThread(const std::function<void()>&) { return nullptr; }

std::optional<std::chrono::steady_clock::time_point>& SliceBegan() {
  static std::optional<std::chrono::steady_clock::time_point> began;
  return began;
}

}  // namespace tug
