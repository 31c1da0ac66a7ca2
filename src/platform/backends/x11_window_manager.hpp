#pragma once
// What the X server named by DISPLAY can tell about its window manager.

namespace tug {

// Whether a window manager runs: the client that redirects the requests made
// on the root window's children, and the only one that answers a request to
// make a window full screen. True when the server cannot be asked, so that
// the caller keeps to the usual way.
bool X11WindowManagerRuns();

}  // namespace tug
