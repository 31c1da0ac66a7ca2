#include "x11_desktop.hpp"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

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

void ComposeTableForDriver(std::string_view videoDriver) {
  constexpr const char* kComposeFile = "XCOMPOSEFILE";
  // Read before the first change.
  static const std::optional<std::string> usersOwn = []() -> std::optional<std::string> {
    const char* set = std::getenv(kComposeFile);
    if (set == nullptr) return std::nullopt;
    return std::string(set);
  }();
  // SDL takes a driver's name in any case.
  if (::strcasecmp(std::string(videoDriver).c_str(), "x11") == 0) {
    ::setenv(kComposeFile, "/dev/null", 1);
  } else if (usersOwn) {
    ::setenv(kComposeFile, usersOwn->c_str(), 1);
  } else {
    ::unsetenv(kComposeFile);
  }
}

}  // namespace tug
