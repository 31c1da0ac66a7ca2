// Systems without X11: there is no window manager to ask about and no X
// connection to look after; the backend asks only when its video driver is X11.
#include "x11_window_manager.hpp"

namespace tug {

bool X11WindowManagerRuns() { return true; }
void EndAtOnceWhenXServerGoes() {}
void IgnoreEventsSentToGoneWindows() {}
void KeepSdlFromLaunchingASessionBus() {}

}  // namespace tug
