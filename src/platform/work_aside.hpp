#pragma once
// Work for the processor, done while the program goes on with something
// else. It runs on a thread of its own where one can be had. Where none can
// (the web build has no threads, or the system refuses one) it waits for the
// program: it is done once the program has shown a frame (DoWorkSetAside,
// which RestUntilInput calls), or when it is waited for, whichever comes
// first. Work is set aside and waited for on the program's own thread.
#include <functional>
#include <memory>

namespace tug {

class WorkAside {
 public:
  explicit WorkAside(std::function<void()> work);
  WorkAside(const WorkAside&) = delete;
  WorkAside& operator=(const WorkAside&) = delete;
  // Waits for the work: it is done by the time this goes.
  ~WorkAside();

  // Returns once the work is done, doing it here if it has not begun.
  void Wait();

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// Does, here and now, the work set aside that has no thread of its own.
void DoWorkSetAside();

// Starts `work` on a thread of its own and returns what joins that thread;
// returns an empty function when no thread can be had. One definition per
// kind of system (threads/).
std::function<void()> StartOwnThread(const std::function<void()>& work);

}  // namespace tug
