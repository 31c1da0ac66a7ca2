// Systems with one thread (the web build, which has no threads).
#include "alongside.hpp"

namespace tug {

void RunAlongside(const std::function<void()>& aside, const std::function<void()>& here) {
  aside();
  here();
}

}  // namespace tug
