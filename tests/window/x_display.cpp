/*
 * Gives a test its own X screen and the means to act on it and look at it. XServer::Start launches
 * Xvfb and points DISPLAY at it. The tools started through Spawn and the connections opened with
 * XOpenDisplay(nullptr) find the server through that variable, so the server must be started first
 * and outlive them. Screen contents come back either as an xwd dump decoded to 8-bit channels or
 * as raw pixel values read over a connection.
 */
#include "x_display.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace tug::testing {
namespace {

constexpr int kFirstDisplay = 91;
constexpr int kLastDisplay = 199;

// Starts a program with stdout sent to `stdoutFd` (or /dev/null when -1) and
// stderr to /dev/null. Returns its pid, or -1. The program is sent SIGTERM if
// this process dies first, so a crashed test leaves no X server behind.
pid_t Spawn(const std::vector<std::string>& argv, int stdoutFd) {
  // Built before fork because allocating in the child could deadlock on a lock held by another
  // thread. The pointers refer into `argv`, and execvp needs the closing null.
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  // Taken before fork so that the child can tell whether its parent died before prctl took effect;
  // no signal would come in that case.
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // In the child only calls that are safe after fork, up to exec.
  if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent) _exit(127);
  const int null = open("/dev/null", O_WRONLY);
  dup2(stdoutFd >= 0 ? stdoutFd : null, STDOUT_FILENO);
  dup2(null, STDERR_FILENO);
  execvp(args[0], args.data());
  // Reached only when exec failed. _exit leaves the parent's copied stdio buffers and exit
  // handlers alone, and 127 makes WaitSucceeded return false.
  _exit(127);
}

bool WaitSucceeded(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The pid an X server wrote into the lock file of display `number`, or -1.
pid_t LockOwner(int number) {
  std::ifstream lock("/tmp/.X" + std::to_string(number) + "-lock");
  long pid = -1;
  return (lock >> pid) ? static_cast<pid_t>(pid) : -1;
}

// Either file is enough, so a number with leftovers of a dead server is passed over too.
bool DisplayInUse(int number) {
  const std::string n = std::to_string(number);
  return std::filesystem::exists("/tmp/.X" + n + "-lock") ||
         std::filesystem::exists("/tmp/.X11-unix/X" + n);
}

// The caller makes sure that at + 3 is inside `bytes`.
std::uint32_t Big32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
         std::uint32_t{bytes[at + 2]} << 8 | std::uint32_t{bytes[at + 3]};
}

// One channel of a raw pixel, left-aligned in 8 bits.
std::uint32_t Channel(std::uint32_t raw, std::uint32_t mask) {
  // Without this, countr_zero would give 32, and shifting a 32-bit value that far is undefined.
  if (mask == 0) return 0;
  const int bits = std::popcount(mask);
  const std::uint32_t value = (raw & mask) >> std::countr_zero(mask);
  // Narrow channels are shifted, not stretched: a full 5-bit channel, 31, becomes 248 and not 255.
  // A 10-bit 1023 becomes 255.
  return bits >= 8 ? value >> (bits - 8) : value << (8 - bits);
}

}  // namespace

// Tries display numbers in turn. A child that exits moves the search to the next number, while one
// that keeps running without becoming ready ends it.
std::unique_ptr<XServer> XServer::Start(int width, int height, int depth, std::string& why) {
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x" +
                             std::to_string(depth);
  for (int number = kFirstDisplay; number <= kLastDisplay; ++number) {
    if (DisplayInUse(number)) continue;
    const std::string name = ":" + std::to_string(number);
    const pid_t pid = Spawn({"Xvfb", name, "-screen", "0", screen, "-nolisten", "tcp"}, -1);
    if (pid < 0) {
      why = "Xvfb could not be started";
      return nullptr;
    }
    // Set once waitpid has reaped the child. From then on the pid may belong to another process,
    // so it must not be signalled or waited for again.
    bool exited = false;
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
    // Another server may win the race for this number: ours is up only when
    // the lock names it.
    const bool up = PollUntil([&] {
      exited = waitpid(pid, nullptr, WNOHANG) == pid;
      // Both outcomes end the polling, which is why `up` alone does not mean the server is ready.
      return exited || (std::filesystem::exists(socket) && LockOwner(number) == pid);
    });
    if (up && !exited) {
      setenv("DISPLAY", name.c_str(), 1);
      return std::unique_ptr<XServer>(new XServer(pid, name));
    }
    if (!exited) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
      why = "Xvfb did not come up on " + name;
      return nullptr;
    }
  }
  why = "no free display number";
  return nullptr;
}

// Waiting after the signal reaps the child and gives the server time to remove its lock and socket
// before the number is tried again.
XServer::~XServer() {
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

bool Run(const std::vector<std::string>& argv) {
  const pid_t pid = Spawn(argv, -1);
  return pid >= 0 && WaitSucceeded(pid);
}

std::optional<std::string> Capture(const std::vector<std::string>& argv) {
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  const pid_t pid = Spawn(argv, fds[1]);
  // The parent's write end has to go before reading, or read would never report the end of the
  // output. Reading comes before waiting, since a child blocked on a full pipe would never exit.
  close(fds[1]);
  std::string out;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(got));
  close(fds[0]);
  if (pid < 0 || !WaitSucceeded(pid)) return std::nullopt;
  return out;
}

// The layout is a header of big-endian 32-bit fields, `headerSize` bytes long in all, then 12
// bytes for each colour entry, then the rows. Anything outside the supported forms gives nothing.
std::optional<Screenshot> DecodeXwd(std::span<const std::uint8_t> bytes) {
  constexpr std::size_t kHeaderFields = 25;
  constexpr std::uint32_t kVersion = 7, kZPixmap = 2, kTrueColor = 4, kDirectColor = 5;
  constexpr std::uint32_t kColorEntry = 12;
  if (bytes.size() < kHeaderFields * 4) return std::nullopt;
  auto field = [&](std::size_t index) { return Big32(bytes, index * 4); };
  const std::uint32_t headerSize = field(0), width = field(4), height = field(5);
  const std::uint32_t lsbFirst = field(7) == 0, bitsPerPixel = field(11), bytesPerLine = field(12);
  const std::uint32_t red = field(14), green = field(15), blue = field(16), colors = field(19);
  if (field(1) != kVersion || field(2) != kZPixmap) return std::nullopt;
  if (field(13) != kTrueColor && field(13) != kDirectColor) return std::nullopt;
  // Screens showing windows of several visuals or colour maps come as packed
  // 24-bit RGB.
  if (bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) return std::nullopt;
  if (width == 0 || height == 0 || width > 16384 || height > 16384) return std::nullopt;
  const std::uint64_t bytesPerPixel = bitsPerPixel / 8;
  // Summed in 64 bits so that large header values cannot wrap around and pass the size check
  // below.
  const std::uint64_t start = std::uint64_t{headerSize} + std::uint64_t{colors} * kColorEntry;
  // Rows may be padded but not short: 800 pixels of 32 bits need at least 3200 bytes. This check
  // keeps the pixel loop inside `bytes`.
  if (bytesPerLine < width * bytesPerPixel ||
      start + std::uint64_t{bytesPerLine} * height > bytes.size()) {
    return std::nullopt;
  }

  Screenshot shot;
  shot.width = static_cast<int>(width);
  shot.height = static_cast<int>(height);
  shot.redBits = std::popcount(red);
  shot.greenBits = std::popcount(green);
  shot.blueBits = std::popcount(blue);
  shot.pixels.reserve(std::size_t{width} * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::size_t at = start + std::size_t{y} * bytesPerLine + x * bytesPerPixel;
      std::uint32_t raw = 0;
      for (std::uint64_t i = 0; i < bytesPerPixel; ++i) {
        // Bytes 00 F8 give 0xF800 with the least significant byte first, and 0x00F8 otherwise.
        // With red mask 0xF800 the former becomes 0xF80000 in the result.
        const std::uint64_t shift = 8 * (lsbFirst ? i : bytesPerPixel - 1 - i);
        raw |= std::uint32_t{bytes[at + i]} << shift;
      }
      shot.pixels.push_back(Channel(raw, red) << 16 | Channel(raw, green) << 8 | Channel(raw, blue));
    }
  }
  return shot;
}

// The dump stays on disk at `keepAs`. If it cannot be read back, `bytes` is empty and DecodeXwd
// refuses it.
std::optional<Screenshot> TakeScreenshot(const std::string& keepAs) {
  if (!Run({"xwd", "-root", "-silent", "-out", keepAs})) return std::nullopt;
  std::ifstream file(keepAs, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
  return DecodeXwd(bytes);
}

// Fails to a null display, so callers check Connected() before using the other methods.
XClient::XClient() : display_(XOpenDisplay(nullptr)) {}

XClient::~XClient() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

unsigned long XClient::Root() const { return DefaultRootWindow(display_); }

void XClient::Focus(unsigned long window) {
  XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
  // XSync returns only after the server has handled the request, so the caller can test the effect
  // at once. The other actions here end the same way.
  XSync(display_, False);
}

void XClient::RequestClose(unsigned long window) {
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = window;
  request.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  request.xclient.format = 32;
  request.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  request.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the event goes to the client that created the window. That program
  // decides whether to close.
  XSendEvent(display_, window, False, NoEventMask, &request);
  XSync(display_, False);
}

unsigned long XClient::Cover(int x, int y, int width, int height) {
  XSetWindowAttributes attributes{};
  // Keeps a window manager from intercepting the map request, so the window appears exactly where
  // asked.
  attributes.override_redirect = True;
  attributes.background_pixel = WhitePixel(display_, DefaultScreen(display_));
  const Window cover = XCreateWindow(display_, Root(), x, y, static_cast<unsigned>(width),
                                     static_cast<unsigned>(height), 0, CopyFromParent, InputOutput,
                                     CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(display_, cover);
  XSync(display_, False);
  return cover;
}

void XClient::DestroyWindow(unsigned long window) {
  XDestroyWindow(display_, window);
  XSync(display_, False);
}

void XClient::PressButton(int button, bool down) {
  XTestFakeButtonEvent(display_, static_cast<unsigned>(button), down ? True : False, CurrentTime);
  XSync(display_, False);
}

void XClient::MovePointer(int x, int y) {
  // Screen -1 means the one the pointer is already on.
  XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
  XSync(display_, False);
}

// Values are in the screen's own pixel layout, unlike Screenshot's. With width 10, column 3 of row
// 2 is at index 23. The result is empty when no image could be fetched.
std::vector<unsigned long> XClient::Pixels(int x, int y, int width, int height) {
  std::vector<unsigned long> pixels;
  XImage* image = XGetImage(display_, Root(), x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                            AllPlanes, ZPixmap);
  if (image == nullptr) return pixels;
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) pixels.push_back(XGetPixel(image, column, row));
  }
  XDestroyImage(image);
  return pixels;
}

namespace {
// A global because an Xlib error handler receives no user data.
bool redirectRefused = false;
int NoteRedirectRefused(Display*, XErrorEvent* error) {
  if (error->error_code == BadAccess) redirectRefused = true;
  return 0;
}
}  // namespace

WindowManagerStandIn::WindowManagerStandIn() : display_(XOpenDisplay(nullptr)) {
  if (display_ == nullptr) return;
  // Selecting the redirection fails with BadAccess while another client holds it.
  redirectRefused = false;
  // Delivers errors of earlier requests to the old handler before the new one is installed.
  XSync(display_, False);
  auto* previous = XSetErrorHandler(NoteRedirectRefused);
  XSelectInput(display_, DefaultRootWindow(display_), SubstructureRedirectMask | SubstructureNotifyMask);
  // XSelectInput gets no reply, so a refusal arrives only by this round trip, which must finish
  // before the old handler returns.
  XSync(display_, False);
  XSetErrorHandler(previous);
  running_ = !redirectRefused;
  // Started last: from here until the join, only the thread uses the connection.
  if (running_) thread_ = std::thread([this] { Serve(); });
}

WindowManagerStandIn::~WindowManagerStandIn() {
  stop_ = true;
  // The thread must end before its connection is closed.
  if (thread_.joinable()) thread_.join();
  if (display_ != nullptr) XCloseDisplay(display_);
}

void WindowManagerStandIn::Serve() {
  pollfd connection{ConnectionNumber(display_), POLLIN, 0};
  while (!stop_) {
    // Checked before poll because Xlib may already have read events into its queue, where the
    // socket no longer shows them. The 10 ms limit lets the loop notice `stop_` on a quiet
    // connection.
    if (XPending(display_) == 0) {
      poll(&connection, 1, 10);
      continue;
    }
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type == MapRequest) {
      // The server does not redirect requests from the client holding the redirection, so this
      // maps the window instead of coming back as another event.
      XMapWindow(display_, event.xmaprequest.window);
    } else if (event.type == ConfigureRequest) {
      const XConfigureRequestEvent& asked = event.xconfigurerequest;
      XWindowChanges changes{asked.x, asked.y, asked.width, asked.height, asked.border_width, asked.above,
                             asked.detail};
      // The mask passes on only the fields the program set; a plain move leaves size and stacking
      // alone.
      XConfigureWindow(display_, asked.window, static_cast<unsigned>(asked.value_mask), &changes);
    }
    XFlush(display_);
  }
}

unsigned long XWindowOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL fills in the info only if the caller states the version it was built with. SDL must be
  // running on X11 for the member read below to apply.
  SDL_VERSION(&info.version);
  return SDL_GetWindowWMInfo(window, &info) == SDL_TRUE ? info.info.x11.window : 0;
}

std::optional<ScreenPoint> PointerOnScreen() {
  const auto out = Capture({"xdotool", "getmouselocation"});
  ScreenPoint point;
  // Both numbers must parse: "x:512 y:384 screen:0" gives (512, 384), and the rest is ignored.
  if (!out || std::sscanf(out->c_str(), "x:%d y:%d", &point.x, &point.y) != 2) return std::nullopt;
  return point;
}

}  // namespace tug::testing
