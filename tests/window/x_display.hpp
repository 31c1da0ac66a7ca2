#pragma once
// A private X server (Xvfb) for one test, the X tools run against it, and the
// decoding of its screenshots.
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

struct SDL_Window;
struct _XDisplay;

namespace tug::testing {

// Xvfb on the first free display number from :91 up; DISPLAY is set to it for
// this process and the tools it runs. Stopped when destroyed.
class XServer {
 public:
  // Nothing when no server could be started; `why` then says what failed.
  static std::unique_ptr<XServer> Start(int width, int height, int depth, std::string& why);
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  const std::string& Name() const { return name_; }
  pid_t Pid() const { return pid_; }

 private:
  XServer(pid_t pid, std::string name) : pid_(pid), name_(std::move(name)) {}
  pid_t pid_;
  std::string name_;
};

// Runs a program with arguments, waits for it, and tells whether it exited 0.
bool Run(const std::vector<std::string>& argv);
// Runs a program and returns its standard output, or nothing if it failed.
std::optional<std::string> Capture(const std::vector<std::string>& argv);

// A screen image with each pixel as 8-bit channels 0x00RRGGBB, plus how many
// bits of each channel the screen really holds.
struct Screenshot {
  int width = 0;
  int height = 0;
  int redBits = 8, greenBits = 8, blueBits = 8;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

// Decodes a 16-, 24- or 32-bit colour image in the X window dump format.
std::optional<Screenshot> DecodeXwd(std::span<const std::uint8_t> bytes);
// Dumps the whole root window of the current display with xwd and decodes it.
std::optional<Screenshot> TakeScreenshot(const std::string& keepAs);

// A connection of its own to the current display, doing what a window manager
// or another program would to the program's window.
class XClient {
 public:
  XClient();
  ~XClient();
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;

  bool Connected() const { return display_ != nullptr; }
  unsigned long Root() const;
  void Focus(unsigned long window);
  // Asks the window to close, as a window manager's close button does.
  void RequestClose(unsigned long window);
  // A white window over the given screen rectangle; DestroyWindow removes it.
  unsigned long Cover(int x, int y, int width, int height);
  void DestroyWindow(unsigned long window);
  // Presses or releases X button `button` where the pointer is, through the
  // XTEST extension: at once, without starting a tool as xdotool needs.
  void PressButton(int button, bool down);
  // Moves the pointer to (x, y) of the screen through the XTEST extension.
  void MovePointer(int x, int y);
  // The screen's pixels in the rectangle, row by row, as the server holds them.
  std::vector<unsigned long> Pixels(int x, int y, int width, int height);

 private:
  _XDisplay* display_;
};

// The least a window manager does, on a thread and a connection of its own:
// it redirects the requests made on the root window's children and grants
// every map and configure request as asked. It answers nothing else, a
// full-screen request among them. Stops when destroyed.
class WindowManagerStandIn {
 public:
  WindowManagerStandIn();
  ~WindowManagerStandIn();
  WindowManagerStandIn(const WindowManagerStandIn&) = delete;
  WindowManagerStandIn& operator=(const WindowManagerStandIn&) = delete;

  // Whether it holds the redirection (only one client at a time can).
  bool Running() const { return running_; }

 private:
  void Serve();

  _XDisplay* display_;
  bool running_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The X window behind an SDL window, or 0.
unsigned long XWindowOf(SDL_Window* window);

// The screen pointer position as xdotool reports it.
struct ScreenPoint {
  int x = 0, y = 0;
};
std::optional<ScreenPoint> PointerOnScreen();

// Polls `done` every few milliseconds until it holds or `limit` has passed.
template <typename Done>
bool PollUntil(Done done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace tug::testing
