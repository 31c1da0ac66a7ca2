#include "work_aside.hpp"

#include <algorithm>
#include <chrono>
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

using Clock = std::chrono::steady_clock;

// Whether the work lets the system run between its slices: only while the
// program has nothing to do but the work. Work the program waits for is done
// at once, in one piece, since the program cannot go on before it is done.
enum class Pace { InSlices, AtOnce };

void DoNow(WorkAside::State& state, Pace pace) {
  std::vector<WorkAside::State*>& waiting = Waiting();
  waiting.erase(std::remove(waiting.begin(), waiting.end(), &state), waiting.end());
  const std::function<void()> work = std::exchange(state.work, nullptr);
  if (!work) return;
  if (pace == Pace::AtOnce) {
    work();
    return;
  }
  // The work begins in a turn of its own: the system first ends the one in
  // which the program showed a frame.
  LetSystemRun();
  // Set for the work's time, however it ends.
  struct Slicing {
    Slicing() { SliceBegan() = Clock::now(); }
    Slicing(const Slicing&) = delete;
    Slicing& operator=(const Slicing&) = delete;
    ~Slicing() { SliceBegan().reset(); }
  } slicing;
  work();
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
  DoNow(*state_, Pace::AtOnce);
}

void DoWorkSetAside() {
  while (!Waiting().empty()) DoNow(*Waiting().front(), Pace::InSlices);
}

void PauseWorkAside() {
  std::optional<Clock::time_point>& began = SliceBegan();
  if (!began || Clock::now() - *began < std::chrono::milliseconds(kWorkSliceMs)) return;
  LetSystemRun();
  began = Clock::now();
}

}  // namespace tug
