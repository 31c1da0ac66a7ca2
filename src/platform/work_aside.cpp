#include "work_aside.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace tug {

struct WorkAside::State {
  std::function<void()> work;  // not begun yet, waiting for the program
  std::function<void()> join;  // joins the work's own thread
};

namespace {

// The work waiting for the program, oldest first.
std::vector<WorkAside::State*>& Waiting() {
  static std::vector<WorkAside::State*> waiting;
  return waiting;
}

void DoNow(WorkAside::State& state) {
  std::vector<WorkAside::State*>& waiting = Waiting();
  waiting.erase(std::remove(waiting.begin(), waiting.end(), &state), waiting.end());
  const std::function<void()> work = std::exchange(state.work, nullptr);
  if (work) work();
}

}  // namespace

WorkAside::WorkAside(std::function<void()> work) : state_(std::make_unique<State>()) {
  state_->join = StartOwnThread(work);
  if (!state_->join) {
    state_->work = std::move(work);
    Waiting().push_back(state_.get());
  }
}

WorkAside::~WorkAside() { Wait(); }

void WorkAside::Wait() {
  if (const std::function<void()> join = std::exchange(state_->join, nullptr)) {
    join();
    return;
  }
  DoNow(*state_);
}

void DoWorkSetAside() {
  while (!Waiting().empty()) DoNow(*Waiting().front());
}

}  // namespace tug
