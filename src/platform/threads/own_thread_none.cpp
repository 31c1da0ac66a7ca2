// Systems without threads (the web build): work set aside waits for the program.
#include "work_aside.hpp"

namespace tug {

std::function<void()> StartOwnThread(const std::function<void()>&) { return nullptr; }

}  // namespace tug
