#pragma once
// Whether SDL's X connection can have brought anything in, told without
// reading it, so that an idle frame's sleep can be the one wait that says so.

#include <optional>

#include "frame_pacer.hpp"

struct SDL_Window;
struct timespec;

namespace tug {

// Tells, without reading it, whether SDL's X connection can have brought
// anything in since SDL last took in its events. Taking in events makes SDL
// read the connection several times, a system call each, every frame; when
// nothing can have arrived, one wait on the socket says so, and the sleep
// between frames can be that wait.
//
// Events reach SDL through two queues before its own: Xlib's, and under it
// XCB's, which fills whenever the connection is read, also while a request is
// sent or its reply awaited, and which cannot be looked into. So the watch
// counts as quiet only while, since the last Taken(): no request went out
// (none could have read anything on the way), Xlib's queue is empty, nothing
// waits on the socket, and Forget() was not called. Elsewhere than on X11 it
// is never quiet.
class X11ConnectionWatch {
 public:
  // Watches the connection of the window; none when it is not on X11.
  void Watch(SDL_Window* window);
  void Stop();
  // Call right after SDL took in its events: sends what Xlib holds back and
  // moves into Xlib's queue anything read meanwhile, then marks the point.
  void Taken();
  // Call when SDL may have read the connection without taking in all it read
  // (its wait for an event takes one).
  void Forget();
  // Sleeps until `deadline` (a present's, on the frame clock), watching the
  // socket meanwhile.
  void SleepUntil(Clock::time_point deadline);
  // Whether nothing new can have come by `now`. A sleep that ended less than
  // `fresh` before it, finding the socket quiet throughout, stands for a poll.
  bool Quiet(Clock::time_point now, Clock::duration fresh) const;

 private:
  // Marked, with no request sent since and nothing in Xlib's queue.
  bool Unchanged() const;
  // Waits at most `wait` for something to read on the socket: 1 when there
  // is, 0 when there was not, -1 with errno on failure.
  int WaitToRead(const timespec& wait) const;

  void* display_ = nullptr;  // SDL's Display
  // An epoll set holding the socket; given up where the kernel cannot wait
  // on one to a timespec.
  mutable int waitSet_ = -1;
  unsigned long nextRequest_ = 0;
  bool marked_ = false;
  // When the last sleep since the mark ended with nothing on the socket.
  std::optional<Clock::time_point> quietAt_;
};

}  // namespace tug
