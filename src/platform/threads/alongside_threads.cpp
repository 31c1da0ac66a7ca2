// Systems with threads.
#include <system_error>
#include <thread>

#include "alongside.hpp"

namespace tug {
namespace {

// Joins its thread when it goes, also when the work beside it throws.
struct JoinedThread {
  std::thread thread;
  ~JoinedThread() {
    if (thread.joinable()) thread.join();
  }
};

}  // namespace

void RunAlongside(const std::function<void()>& aside, const std::function<void()>& here) {
  JoinedThread other;
  try {
    other.thread = std::thread(aside);
  } catch (const std::system_error&) {
    aside();
  }
  here();
}

}  // namespace tug
