#pragma once
// Our own use of Xlib, beside SDL's: what the X server named by DISPLAY can
// tell about its window manager, and what happens when the server goes away.

namespace tug {

// Whether a window manager runs: the client that redirects the requests made
// on the root window's children, and the only one that answers a request to
// make a window full screen. True when the server cannot be asked, so that
// the caller keeps to the usual way.
bool X11WindowManagerRuns();

// From now on, losing the connection to the X server (the server ended or
// crashed) ends the process at once: one line on standard error, exit status
// 1, no clean-up. Xlib's own handler prints two lines and calls exit(), whose
// clean-up then closes the window over the dead connection and waits forever
// for an answer.
void EndAtOnceWhenXServerGoes();

// From now on, an event sent to a window that no longer exists is not an
// error that ends the process (SDL sends its window such events to wake its
// own wait; one may reach the server just after the window is gone). Other X
// errors are handled as before. Made before SDL starts, since SDL puts back
// the handler it found when it quits and only then closes that connection.
void IgnoreEventsSentToGoneWindows();

}  // namespace tug
