#pragma once
// Our own use of the X11 desktop beside SDL's, set up before and as SDL
// starts: what the X server named by DISPLAY can tell about its window
// manager, what happens on X errors and when the server goes away, the
// session bus, and the compose table. The connection watch is
// x11_connection_watch.hpp.

#include <string_view>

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

// When no D-Bus session bus can be found (no address set, no bus socket in
// the user's runtime folder), tells the D-Bus library that SDL starts that
// there is none. Otherwise it would fork the process to run dbus-launch and
// start a bus daemon: a process left running for a program that uses no bus,
// and a slower start (after a fork every page the program writes is copied
// once). SDL then goes without the bus, as it does when there is none. A bus
// that can be found is used as before. Call before SDL starts.
void KeepSdlFromLaunchingASessionBus();

// Before SDL starts the video driver `videoDriver`: for X11, gives Xlib an
// empty table of compose sequences (the keys that together make one
// character). SDL opens an input method on X11, and Xlib's own then reads the
// locale's whole table, thousands of lines kept as a tree of some 300 KB; the
// program reads no text, only keys and the mouse, so the table would be of no
// use to it. For any other driver, puts back the user's own setting: the
// Wayland driver's keyboard library reads the same variable, and reports the
// empty table as an error.
void ComposeTableForDriver(std::string_view videoDriver);

}  // namespace tug
