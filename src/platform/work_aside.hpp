#pragma once
// Work for the processor, done while the program goes on with something
// else. It runs on a thread of its own where one can be had. Where none can
// (the web build has no threads, or the system refuses one) it waits for the
// program: it is done once the program has shown a frame (DoWorkSetAside,
// which RestUntilInput calls), or when it is waited for, whichever comes
// first. Work is set aside and waited for on the program's own thread.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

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

// Called by work set aside between its small steps. Work that runs on the
// program's own thread while the program rests (DoWorkSetAside) lets the
// system run (LetSystemRun) before it begins, and each time it has taken
// kWorkSliceMs since it began or last did: in
// the web build the browser handles input and draws in the meantime, so that
// a long piece of work never holds the page's one thread for long. Work the
// program waits for (Wait), or on a thread of its own, never stops.
void PauseWorkAside();
inline constexpr int kWorkSliceMs = 10;

// Where the program shares its thread with the system (the browser's page),
// lets the system run for a moment (its input, layout and painting) and
// comes back; elsewhere does nothing. Defined with the active backend
// (platform.cpp).
void LetSystemRun();

// Starts `work` on a thread of its own and returns what joins that thread;
// returns an empty function when no thread can be had. One definition per
// kind of system (threads/).
std::function<void()> StartOwnThread(const std::function<void()>& work);

// When the slice of work set aside under way on this thread began; none
// while this thread does no such work for the program (work on a thread of
// its own never pauses). One for each thread where there are threads
// (threads/).
std::optional<std::chrono::steady_clock::time_point>& SliceBegan();

}  // namespace tug
