#pragma once
// Our own use of the desktop beside SDL's: what the X server named by DISPLAY
// can tell about its window manager, what happens when the server goes away,
// the session bus, and whether SDL's connection has anything new.

#include <chrono>
#include <optional>

struct SDL_Window;
struct timespec;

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

// Gives Xlib an empty table of compose sequences (the keys that together make
// one character). SDL opens an input method on X11, and Xlib's own then reads
// the locale's whole table, thousands of lines kept as a tree of some 300 KB;
// the program reads no text, only keys and the mouse, so the table would be
// of no use to it. Call before SDL starts.
void KeepXlibFromReadingAComposeTable();

// Tells, without reading it, whether SDL's X connection can have brought
// anything in since SDL last took in its events. Taking in events makes SDL
// read the connection several times, a system call each, every frame; when
// nothing can have arrived, one wait on the socket says so, and the sleep
// between frames can be that wait.
//
// Events reach SDL through two queues before its own: Xlib's, and under it
// XCB's, which fills whenever the connection is read, also while a request is
// sent or its reply awaited, and which cannot be looked into. So the watch
// counts as quiet only while, since the last Taken(): no request went out
// (none could have read anything on the way), Xlib's queue is empty, nothing
// waits on the socket, and Forget() was not called. Elsewhere than on X11 it
// is never quiet.
class X11ConnectionWatch {
 public:
  using Clock = std::chrono::steady_clock;

  // Watches the connection of the window; none when it is not on X11.
  void Watch(SDL_Window* window);
  void Stop();
  // Call right after SDL took in its events: sends what Xlib holds back and
  // moves into Xlib's queue anything read meanwhile, then marks the point.
  void Taken();
  // Call when SDL may have read the connection without taking in all it read
  // (its wait for an event takes one).
  void Forget();
  // Sleeps until `deadline`, watching the socket meanwhile.
  void SleepUntil(Clock::time_point deadline);
  // Whether nothing new can have come by `now`. A sleep that ended less than
  // `fresh` before it, finding the socket quiet throughout, stands for a poll.
  bool Quiet(Clock::time_point now, Clock::duration fresh) const;

 private:
  // Marked, with no request sent since and nothing in Xlib's queue.
  bool Unchanged() const;
  // Waits at most `wait` for something to read on the socket: 1 when there
  // is, 0 when there was not, -1 with errno on failure.
  int WaitToRead(const timespec& wait) const;

  void* display_ = nullptr;  // SDL's Display
  // An epoll set holding the socket; given up where the kernel cannot wait
  // on one to a timespec.
  mutable int waitSet_ = -1;
  unsigned long nextRequest_ = 0;
  bool marked_ = false;
  // When the last sleep since the mark ended with nothing on the socket.
  std::optional<Clock::time_point> quietAt_;
};

}  // namespace tug
