// Systems without X11 (Windows): there is no window manager to ask about, no
// X error or session bus to look after and no X connection to watch; the
// backend asks only when its video driver is X11.
#include "x11_connection_watch.hpp"
#include "x11_desktop.hpp"

#include <thread>

namespace tug {

bool X11WindowManagerRuns() { return true; }
void EndAtOnceWhenXServerGoes() {}
void IgnoreEventsSentToGoneWindows() {}
void KeepSdlFromLaunchingASessionBus() {}
void ComposeTableForDriver(std::string_view) {}

void X11ConnectionWatch::Watch(SDL_Window*) {}
void X11ConnectionWatch::Stop() {}
void X11ConnectionWatch::Taken() {}
void X11ConnectionWatch::Forget() {}
void X11ConnectionWatch::SleepUntil(Clock::time_point deadline) { std::this_thread::sleep_until(deadline); }
bool X11ConnectionWatch::Quiet(Clock::time_point, Clock::duration) const { return false; }

}  // namespace tug
