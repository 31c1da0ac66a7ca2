#include "x11_window_manager.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <poll.h>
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

void X11ConnectionWatch::Watch(SDL_Window* window) {
  Stop();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
    display_ = info.info.x11.display;
  }
}

void X11ConnectionWatch::Stop() {
  display_ = nullptr;
  Forget();
}

void X11ConnectionWatch::Forget() {
  marked_ = false;
  quietAt_.reset();
}

namespace {

// The socket of SDL's connection, to wait on for something to read.
pollfd ToRead(void* display) { return {ConnectionNumber(static_cast<Display*>(display)), POLLIN, 0}; }

}  // namespace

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

void X11ConnectionWatch::SleepUntil(Clock::time_point deadline) {
  quietAt_.reset();
  if (Unchanged()) {
    pollfd socket = ToRead(display_);
    for (auto left = deadline - Clock::now(); left > Clock::duration::zero(); left = deadline - Clock::now()) {
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
      const timespec wait{static_cast<time_t>(seconds.count()),
                          static_cast<long>(std::chrono::nanoseconds(left - seconds).count())};
      const int found = ::ppoll(&socket, 1, &wait, nullptr);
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
  // Also a hang-up or an error on the socket is something new, for SDL to find.
  pollfd socket = ToRead(display_);
  return ::poll(&socket, 1, 0) == 0;
}

}  // namespace tug
