#include "x11_connection_watch.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace tug {

void X11ConnectionWatch::Watch(SDL_Window* window) {
  Stop();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  display_ = info.info.x11.display;
  // The socket stays in the set, so that each wait is one system call that
  // does not first have to register it.
  waitSet_ = ::epoll_create1(EPOLL_CLOEXEC);
  epoll_event toRead{};
  toRead.events = EPOLLIN;
  if (waitSet_ >= 0 &&
      ::epoll_ctl(waitSet_, EPOLL_CTL_ADD, ConnectionNumber(static_cast<Display*>(display_)), &toRead) != 0) {
    ::close(waitSet_);
    waitSet_ = -1;
  }
}

void X11ConnectionWatch::Stop() {
  if (waitSet_ >= 0) ::close(waitSet_);
  waitSet_ = -1;
  display_ = nullptr;
  Forget();
}

void X11ConnectionWatch::Forget() {
  marked_ = false;
  quietAt_.reset();
}

void X11ConnectionWatch::Taken() {
  if (display_ == nullptr) return;
  auto* display = static_cast<Display*>(display_);
  XEventsQueued(display, QueuedAfterFlush);
  nextRequest_ = NextRequest(display);
  marked_ = true;
  quietAt_.reset();
}

bool X11ConnectionWatch::Unchanged() const {
  if (!marked_) return false;
  auto* display = static_cast<Display*>(display_);
  return NextRequest(display) == nextRequest_ && XQLength(display) == 0;
}

// Through the set where the kernel has one (Linux 5.11 on), else a poll() of
// the socket. A hang-up or an error on the socket counts as something to
// read, for SDL to find.
int X11ConnectionWatch::WaitToRead(const timespec& wait) const {
  if (waitSet_ >= 0) {
    epoll_event found;
    const int ready = ::epoll_pwait2(waitSet_, &found, 1, &wait, nullptr);
    if (ready >= 0 || errno != ENOSYS) return ready;
    ::close(waitSet_);
    waitSet_ = -1;
  }
  pollfd socket{ConnectionNumber(static_cast<Display*>(display_)), POLLIN, 0};
  return ::ppoll(&socket, 1, &wait, nullptr);
}

void X11ConnectionWatch::SleepUntil(Clock::time_point deadline) {
  quietAt_.reset();
  if (Unchanged()) {
    for (auto left = deadline - Clock::now(); left > Clock::duration::zero(); left = deadline - Clock::now()) {
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
      const timespec wait{static_cast<time_t>(seconds.count()),
                          static_cast<long>(std::chrono::nanoseconds(left - seconds).count())};
      const int found = WaitToRead(wait);
      // The timer runs out no earlier than the deadline.
      if (found == 0) quietAt_ = deadline;
      if (found >= 0 || errno != EINTR) break;
    }
  }
  std::this_thread::sleep_until(deadline);
}

bool X11ConnectionWatch::Quiet(Clock::time_point now, Clock::duration fresh) const {
  if (!Unchanged()) return false;
  if (quietAt_ && now - *quietAt_ < fresh) return true;
  return WaitToRead(timespec{0, 0}) == 0;
}

}  // namespace tug
