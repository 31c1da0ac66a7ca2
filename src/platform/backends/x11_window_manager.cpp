#include "x11_window_manager.hpp"

#include <X11/Xlib.h>

namespace tug {

bool X11WindowManagerRuns() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return true;
  XWindowAttributes root{};
  const bool asked = XGetWindowAttributes(display, DefaultRootWindow(display), &root) != 0;
  XCloseDisplay(display);
  // all_event_masks joins what every client selects on the window.
  return !asked || (root.all_event_masks & SubstructureRedirectMask) != 0;
}

}  // namespace tug
