#include "sdl_backend.hpp"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "screen_backend.hpp"
#include "x11_desktop.hpp"

namespace tug {
namespace {

// Presents timed when the display opens; if they average longer than this the
// driver is already holding them to the display's refresh.
constexpr int kTimedPresents = 5;
constexpr auto kPacedPresentInterval = std::chrono::microseconds(12'500);

// SDL falls back to drivers that draw into memory when no screen can be had;
// running on those would look like success with nothing shown. ("evdev" is
// the memory-only driver with the input devices read, which starts only when
// named alone.)
bool ShowsAScreen(const char* videoDriver) {
  constexpr std::array<std::string_view, 3> kNoScreen{"offscreen", "dummy", "evdev"};
  return videoDriver != nullptr &&
         std::find(kNoScreen.begin(), kNoScreen.end(), std::string_view(videoDriver)) == kNoScreen.end();
}

// A Wayland client finds its compositor through one of these; without both,
// trying the driver only makes the Wayland library print an error of its own.
bool WaylandReachable() {
  return std::getenv("WAYLAND_DISPLAY") != nullptr || std::getenv("XDG_RUNTIME_DIR") != nullptr;
}

// The video drivers worth trying, in SDL's own order, as a default for its
// driver hint: those that show a screen and can reach one. A driver named in
// the environment still wins, since an environment hint overrides a default.
std::string ScreenDrivers() {
  std::string drivers;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* name = SDL_GetVideoDriver(i);
    if (!ShowsAScreen(name) || (std::string_view(name) == "wayland" && !WaylandReachable())) continue;
    if (!drivers.empty()) drivers += ',';
    drivers += name;
  }
  return drivers;
}

// The video drivers to try in turn: those named in the environment, else those
// worth trying.
std::vector<std::string> DriversToTry() {
  const char* named = std::getenv(SDL_HINT_VIDEODRIVER);
  const std::string list = named != nullptr && *named != '\0' ? named : ScreenDrivers();
  std::vector<std::string> drivers;
  for (std::size_t start = 0; start <= list.size();) {
    const std::size_t end = std::min(list.find(',', start), list.size());
    if (end > start) drivers.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return drivers;
}

// Starts SDL's video on the first of those drivers that opens. SDL would try
// them all in one start; one at a time, what is set up for X11 alone is set up
// only when X11 is the one starting.
bool StartVideo() {
  for (const std::string& driver : DriversToTry()) {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver.c_str(), SDL_HINT_OVERRIDE);
    ComposeTableForDriver(driver);
    if (SDL_Init(SDL_INIT_VIDEO) == 0) return true;
  }
  return false;
}

bool OnX11() { return std::string_view(SDL_GetCurrentVideoDriver()) == "x11"; }

// A Wayland client cannot set the screen's mode: SDL lists other modes all the
// same and emulates one by stretching the window over the whole screen,
// whatever its shape. There only the desktop's own mode is a real one.
bool DriverSetsModes() { return std::string_view(SDL_GetCurrentVideoDriver()) != "wayland"; }

// Whether the desktop is in another mode than `mode`, so that SDL has to set
// it. A refresh rate of 0 is one the system does not report.
bool ModeMustChange(const SDL_DisplayMode& mode) {
  SDL_DisplayMode desktop{};
  if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) return true;
  const bool refreshDiffers = desktop.refresh_rate != 0 && desktop.refresh_rate != mode.refresh_rate;
  return desktop.w != mode.w || desktop.h != mode.h || refreshDiffers;
}

// Whether surface pixels share the canvas's 0x00RRGGBB layout (any alpha bits
// are set opaque on copying).
bool SharesCanvasLayout(const SDL_PixelFormat& format) {
  return format.BytesPerPixel == 4 && format.Rmask == 0x00FF0000 && format.Gmask == 0x0000FF00 &&
         format.Bmask == 0x000000FF;
}

// Whether the canvas can live in the surface: its size, rows and pixels are
// the canvas's own, and it needs no locking.
bool CanHoldCanvas(const SDL_Surface& surface) {
  return surface.w == kScreenWidth && surface.h == kScreenHeight && surface.pitch == kScreenWidth * 4 &&
         surface.pixels != nullptr && !SDL_MUSTLOCK(&surface) && SharesCanvasLayout(*surface.format) &&
         surface.format->Amask == 0;
}

// Fills the parts of the target outside the viewport with black.
void FillBars(SDL_Surface& target, const Viewport& view) {
  const std::array<SDL_Rect, 4> bars{{
      {0, 0, target.w, view.y},
      {0, view.y + view.h, target.w, target.h - view.y - view.h},
      {0, view.y, view.x, view.h},
      {view.x + view.w, view.y, target.w - view.x - view.w, view.h},
  }};
  const Uint32 black = SDL_MapRGB(target.format, 0, 0, 0);
  for (const SDL_Rect& bar : bars) {
    if (bar.w > 0 && bar.h > 0) SDL_FillRect(&target, &bar, black);
  }
}

// Copies the block of a viewport into 32-bit pixels whose viewport origin is
// `dst`, rows `pitch` bytes apart, nearest neighbour, OR-ing in `opaque`.
void CopyCanvas(const std::uint32_t* canvas, const Viewport& view, const ViewBlock& block,
                const std::vector<int>& columnMap, std::uint8_t* dst, int pitch, std::uint32_t opaque) {
  const bool sameSize = view.w == kScreenWidth && view.h == kScreenHeight;
  const auto width = static_cast<std::size_t>(block.w);
  int previousRow = -1;
  for (int y = block.y; y < block.y + block.h; ++y) {
    auto* out = reinterpret_cast<std::uint32_t*>(dst + static_cast<std::ptrdiff_t>(y) * pitch) + block.x;
    const int row = ViewToCanvas(y, view.h, kScreenHeight);
    const std::uint32_t* in = canvas + static_cast<std::ptrdiff_t>(row) * kScreenWidth;
    if (sameSize && opaque == 0) {
      std::memcpy(out, in + block.x, width * sizeof(std::uint32_t));
    } else if (row == previousRow) {
      // Scaled up: this row repeats the one above.
      std::memcpy(out, reinterpret_cast<const std::uint8_t*>(out) - pitch, width * sizeof(std::uint32_t));
    } else {
      for (int x = block.x; x < block.x + block.w; ++x) *out++ = in[columnMap[static_cast<std::size_t>(x)]] | opaque;
    }
    previousRow = row;
  }
}

// Marks the window for a whole repaint when SDL reports that it was uncovered
// or changed size (which also gives it a new surface). A watch sees every
// event as it is queued, so the input handling is left alone.
int SDLCALL WatchWindow(void* repaintWhole, SDL_Event* event) {
  if (event->type != SDL_WINDOWEVENT) return 0;
  switch (event->window.event) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
      *static_cast<bool*>(repaintWhole) = true;
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace

SdlBackend::~SdlBackend() {
  open_.lent = nullptr;
  Close();
}

bool SdlBackend::Open(InputState& input) {
  Close();
  // SDL would turn SIGINT and SIGTERM into quit events, which the program
  // ignores; leave those signals their usual effect.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // SDL drops a press that comes within 10 ms of the window gaining the focus,
  // taking it for the click that raised the window. The program clears its
  // input when the focus changes and otherwise holds a button from the
  // system's down report to its up report, so it takes every press.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // The window is always full screen, with no frame. Where the Wayland
  // compositor draws no frames, SDL would load a library to draw them, which
  // loads plugins of its own (a whole toolkit, on some desktops) and, finding
  // none, says so on standard error.
  SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
  // The program has its own entry and no SDL_main; on systems where SDL would
  // otherwise refuse to start without one (Windows), this says all is set.
  SDL_SetMainReady();
  IgnoreEventsSentToGoneWindows();
  KeepSdlFromLaunchingASessionBus();
  if (!StartVideo()) return false;
  open_.sdlStarted = true;
  if (OnX11()) EndAtOnceWhenXServerGoes();
  if (!ShowsAScreen(SDL_GetCurrentVideoDriver()) || !OpenWindow()) {
    Close();
    return false;
  }
  SDL_AddEventWatch(WatchWindow, &open_.repaintWhole);
  open_.watching = true;
  open_.intake.Watch(open_.window);
  open_.arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
  if (open_.arrow != nullptr) SDL_SetCursor(open_.arrow);
  SDL_ShowCursor(SDL_ENABLE);

  MeasureDriverPacing();

  int width = 0, height = 0;
  SDL_GetWindowSize(open_.window, &width, &height);
  const Viewport view = FitCanvas(width, height);
  SDL_WarpMouseInWindow(open_.window, view.x + CanvasToView(kScreenCentreX, view.w, kScreenWidth),
                        view.y + CanvasToView(kScreenCentreY, view.h, kScreenHeight));
  open_.intake.DropQueued();
  StartInput(input, kSdlHoldPeriod);
  return true;
}

bool SdlBackend::OpenWindow() {
  // X11 would otherwise present window surfaces through a GL renderer, loading
  // a whole GL stack (about 100 MB and a third of a core here) to copy one
  // picture; its own shared-memory path does that for a few percent. Other
  // drivers have no such path and keep their default.
  if (OnX11()) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_DisplayMode wanted{SDL_PIXELFORMAT_RGB888, kScreenWidth, kScreenHeight, 60, nullptr};
  SDL_DisplayMode mode{};
  open_.exactMode = SDL_GetClosestDisplayMode(0, &wanted, &mode) != nullptr && mode.w == kScreenWidth &&
                    mode.h == kScreenHeight && (DriverSetsModes() || !ModeMustChange(mode));
  // Without the exact mode the desktop's own mode is kept and the canvas scaled.
  const Uint32 fullscreen = open_.exactMode ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_FULLSCREEN_DESKTOP;
  // Made with the screen's place and size already: with no window manager to
  // enlarge it, a full-screen window would otherwise cover only part of it.
  SDL_Rect screen{0, 0, kScreenWidth, kScreenHeight};
  SDL_GetDisplayBounds(0, &screen);
  if (open_.exactMode) {
    screen.w = kScreenWidth;
    screen.h = kScreenHeight;
  }
  // Only a window manager answers a request for full screen; without one, SDL
  // would wait a tenth of a second for that answer, and a borderless window
  // over the whole screen is the same thing unless the mode has to change.
  const bool askFullScreen = (open_.exactMode && ModeMustChange(mode)) || !OnX11() || X11WindowManagerRuns();
  open_.window = SDL_CreateWindow("tugdice", screen.x, screen.y, screen.w, screen.h,
                             (askFullScreen ? fullscreen : Uint32{SDL_WINDOW_BORDERLESS}) | SDL_WINDOW_HIDDEN);
  if (open_.window == nullptr) return false;
  if (askFullScreen && open_.exactMode) SDL_SetWindowDisplayMode(open_.window, &mode);
  SDL_ShowWindow(open_.window);

  SDL_Surface* surface = SDL_GetWindowSurface(open_.window);
  if (surface == nullptr) return false;
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  SDL_UpdateWindowSurface(open_.window);
  return true;
}

void SdlBackend::MeasureDriverPacing() {
  const auto start = Clock::now();
  for (int i = 0; i < kTimedPresents; ++i) SDL_UpdateWindowSurface(open_.window);
  open_.driverPaces = (Clock::now() - start) / kTimedPresents >= kPacedPresentInterval;
}

void SdlBackend::Close() {
  TakeBackCanvas();
  if (open_.watching) SDL_DelEventWatch(WatchWindow, &open_.repaintWhole);
  if (open_.staging != nullptr) SDL_FreeSurface(open_.staging);
  if (open_.arrow != nullptr) SDL_FreeCursor(open_.arrow);
  if (open_.window != nullptr) SDL_DestroyWindow(open_.window);
  if (open_.sdlStarted) SDL_Quit();
  open_.intake.Stop();
  open_ = OpenState{};
}

SDL_Surface* SdlBackend::WindowSurface() {
  // SDL frees the surface and makes another at the first call after the
  // window changed size, and only then.
  if (open_.lent != nullptr) {
    int width = 0, height = 0;
    SDL_GetWindowSize(open_.window, &width, &height);
    if (width != kScreenWidth || height != kScreenHeight) TakeBackCanvas();
  }
  return SDL_GetWindowSurface(open_.window);
}

void SdlBackend::TakeBackCanvas() {
  if (open_.lent != nullptr) open_.lent->MoveTo(nullptr);
  open_.lent = nullptr;
}

void SdlBackend::PlaceCanvas(Canvas& canvas) {
  if (open_.window == nullptr) return;
  SDL_Surface* surface = WindowSurface();
  const bool holds = surface != nullptr && CanHoldCanvas(*surface);
  // One canvas at a time lives in the surface, and none in one that cannot hold it.
  if (open_.lent != &canvas || !holds) TakeBackCanvas();
  if (!holds) return;
  canvas.MoveTo(static_cast<std::uint32_t*>(surface->pixels));
  open_.lent = &canvas;
}

// Only the changed rectangles are copied and handed to SDL; a frame with none
// sends nothing but is still paced. A new or resized surface, or an uncovered
// window, is painted whole.
void SdlBackend::Present(const Canvas& canvas, std::span<const Rect> changed) {
  if (open_.window == nullptr) return;
  SDL_Surface* target = WindowSurface();
  const bool whole = target != nullptr && (open_.repaintWhole || target != open_.shownSurface || target->w != open_.shownSize.w ||
                                           target->h != open_.shownSize.h);
  const bool sends = whole || (target != nullptr && !changed.empty());
  open_.intake.Presented(sends);
  // The grid is kept on every frame, so that frames that send nothing wait in
  // step with those that the driver holds to the vertical blank.
  const auto deadline = open_.pacer.NextDeadline(Clock::now());
  if (!open_.driverPaces || !sends) open_.intake.SleepUntil(deadline);
  if (!sends) return;
  if (whole) {
    // A surface that could not be painted is tried whole again next time.
    const bool painted = !ShowCanvas(canvas, *target, std::span<const Rect>(&kWholeScreen, 1)).empty();
    open_.repaintWhole = !painted;
    open_.shownSurface = target;
    open_.shownSize = Viewport{0, 0, target->w, target->h};
    SDL_UpdateWindowSurface(open_.window);
    return;
  }
  std::vector<SDL_Rect> shown;
  for (const ViewBlock& block : ShowCanvas(canvas, *target, changed)) shown.push_back({block.x, block.y, block.w, block.h});
  if (!shown.empty()) SDL_UpdateWindowSurfaceRects(open_.window, shown.data(), static_cast<int>(shown.size()));
}

std::vector<ViewBlock> SdlBackend::ShowCanvas(const Canvas& canvas, SDL_Surface& target,
                                              std::span<const Rect> changed) {
  const Viewport view = FitCanvas(target.w, target.h);
  if (view.w <= 0 || view.h <= 0) return {};
  const bool whole = changed.size() == 1 && changed[0] == kWholeScreen;
  if (whole) FillBars(target, view);
  if (open_.columnMap.size() != static_cast<std::size_t>(view.w)) {
    open_.columnMap.resize(static_cast<std::size_t>(view.w));
    for (int x = 0; x < view.w; ++x) {
      open_.columnMap[static_cast<std::size_t>(x)] = ViewToCanvas(x, view.w, kScreenWidth);
    }
  }
  std::vector<ViewBlock> blocks;
  for (const Rect& rect : changed) {
    const ViewBlock block = ViewOfCanvasRect(rect, view);
    if (block.w > 0 && block.h > 0) blocks.push_back(block);
  }
  // The same blocks in window coordinates.
  std::vector<ViewBlock> shown;
  for (const ViewBlock& block : blocks) shown.push_back({view.x + block.x, view.y + block.y, block.w, block.h});

  // A canvas living in the surface has drawn its pixels in place already.
  if (canvas.LivesIn(target.pixels)) return shown;
  if (SharesCanvasLayout(*target.format)) {
    if (SDL_LockSurface(&target) != 0) return {};
    auto* origin = static_cast<std::uint8_t*>(target.pixels) +
                   static_cast<std::ptrdiff_t>(view.y) * target.pitch +
                   static_cast<std::ptrdiff_t>(view.x) * 4;
    for (const ViewBlock& block : blocks) {
      CopyCanvas(canvas.Data(), view, block, open_.columnMap, origin, target.pitch, target.format->Amask);
    }
    SDL_UnlockSurface(&target);
    return shown;
  }

  // Any other pixel layout: scale into a surface of the canvas's layout, then
  // let SDL convert each block into place.
  if (open_.staging == nullptr || open_.staging->w != view.w || open_.staging->h != view.h) {
    if (open_.staging != nullptr) SDL_FreeSurface(open_.staging);
    open_.staging = SDL_CreateRGBSurfaceWithFormat(0, view.w, view.h, 32, SDL_PIXELFORMAT_RGB888);
    if (open_.staging == nullptr) return {};
  }
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const ViewBlock& block = blocks[i];
    CopyCanvas(canvas.Data(), view, block, open_.columnMap, static_cast<std::uint8_t*>(open_.staging->pixels),
               open_.staging->pitch, 0);
    SDL_Rect from{block.x, block.y, block.w, block.h};
    SDL_Rect place{shown[i].x, shown[i].y, block.w, block.h};
    SDL_BlitSurface(open_.staging, &from, &target, &place);
  }
  return shown;
}

void SdlBackend::PumpEvents(InputState& input) { open_.intake.Pump(input); }

std::int64_t SdlBackend::Rest(InputState& input) {
  const auto woke = open_.intake.Rest(input);
  return woke ? open_.pacer.PassFramesUntil(*woke) : 0;
}

// Static, so that the screen is also closed when the program ends through exit().
Backend& ScreenBackend() {
  static SdlBackend screen;
  return screen;
}

}  // namespace tug
