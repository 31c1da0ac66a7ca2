#include "x11_window_manager.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace tug {
namespace {

constexpr int kServerGoneStatus = 1;

// Xlib calls this when a read or write on the connection fails; it must not
// return. Nothing can be closed over a dead connection, so nothing is.
int EndOnLostConnection(Display* display) {
  const char* name = display != nullptr ? DisplayString(display) : nullptr;
  std::fprintf(stderr, "tugdice: lost the connection to the X server %s\n", name != nullptr ? name : "");
  ::_exit(kServerGoneStatus);
}

XErrorHandler otherErrors = nullptr;

// SDL wakes its own wait for events by sending an event to its window over a
// second connection. One sent just before the window is destroyed fails with
// BadWindow once the server reaches it, and Xlib's default handler would end
// the process for that; it changes nothing, so it is dropped. Every other
// error goes to the handler that was there before.
int DropSendEventToGoneWindow(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return otherErrors != nullptr ? otherErrors(display, error) : 0;
}

}  // namespace

void IgnoreEventsSentToGoneWindows() {
  const XErrorHandler previous = XSetErrorHandler(DropSendEventToGoneWindow);
  if (previous != DropSendEventToGoneWindow) otherErrors = previous;
}

bool X11WindowManagerRuns() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return true;
  XWindowAttributes root{};
  const bool asked = XGetWindowAttributes(display, DefaultRootWindow(display), &root) != 0;
  XCloseDisplay(display);
  // all_event_masks joins what every client selects on the window.
  return !asked || (root.all_event_masks & SubstructureRedirectMask) != 0;
}

void EndAtOnceWhenXServerGoes() { XSetIOErrorHandler(EndOnLostConnection); }

void KeepSdlFromLaunchingASessionBus() {
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr) return;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat bus {};
  if (runtime != nullptr && ::stat((std::string(runtime) + "/bus").c_str(), &bus) == 0) return;
  // An address of no known kind: connecting fails at once, and nothing is run.
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
}

void KeepXlibFromReadingAComposeTable() { ::setenv("XCOMPOSEFILE", "/dev/null", 1); }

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
