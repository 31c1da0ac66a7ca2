#include "x11_window_manager.hpp"

#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>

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

}  // namespace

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

}  // namespace tug
