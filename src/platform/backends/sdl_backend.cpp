#include "sdl_backend.hpp"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "screen_backend.hpp"
#include "x11_window_manager.hpp"

namespace tug {
namespace {

constexpr int kCentreX = kScreenWidth / 2;
constexpr int kCentreY = kScreenHeight / 2;

// Presents timed when the display opens; if they average longer than this the
// driver is already holding them to the display's refresh.
constexpr int kTimedPresents = 5;
constexpr auto kPacedPresentInterval = std::chrono::microseconds(12'500);

// Input queries with nothing presented and nothing arrived after which the
// program is taken to be waiting for input (a frame makes well under a
// hundred), and the longest it then sleeps for an event at a time.
constexpr int kQueriesInAFrame = 256;
constexpr int kLongestSleepMs = 100;
// The longest an event waits on the window system's connection for the next
// read: frames are 16.7 ms apart, so this is one read per frame.
constexpr auto kReadInterval = std::chrono::milliseconds(1);
// SDL holds some changes back for a moment after the event that brought them
// (a focus change, 200 ms) and makes them when it next takes in events, after
// the events read by then. So a frame may leave SDL's taking in out only once
// its connection has been quiet this long; and SDL still takes in events at
// least this often, for its own timed work: it keeps the screensaver off
// every 30 s, which an X server's default of 10 minutes before blanking
// leaves far from late.
constexpr auto kSettleTime = std::chrono::milliseconds(500);
constexpr auto kQuietPumpInterval = std::chrono::seconds(10);
constexpr int kQuietPumpIntervalMs = std::chrono::milliseconds(kQuietPumpInterval).count();

// The input rules' clock: nanoseconds of the steady clock.
constexpr InputTime kHoldPeriodNs = HoldPeriodOn(1'000'000'000);

InputTime InputClock(FramePacer::Clock::time_point time) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
}

// How long a loop waiting for input may sleep at `now`: until a held-back
// release is due at the latest, in whole milliseconds rounded up.
int SleepMs(std::optional<InputTime> release, FramePacer::Clock::time_point now) {
  if (!release) return kLongestSleepMs;
  const InputTime left = *release - InputClock(now);
  constexpr InputTime kNsPerMs = 1'000'000;
  return static_cast<int>(std::clamp<InputTime>((left + kNsPerMs - 1) / kNsPerMs, 0, kLongestSleepMs));
}

// SDL falls back to drivers that draw into memory when no screen can be had;
// running on those would look like success with nothing shown.
bool ShowsAScreen(const char* videoDriver) {
  constexpr std::array<std::string_view, 2> kNoScreen{"offscreen", "dummy"};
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

bool OnX11() { return std::string_view(SDL_GetCurrentVideoDriver()) == "x11"; }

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

Viewport FitCanvas(int targetWidth, int targetHeight) {
  if (targetWidth <= 0 || targetHeight <= 0) return {};
  const std::int64_t width = targetWidth;
  const std::int64_t height = targetHeight;
  Viewport view;
  if (width * kScreenHeight <= height * kScreenWidth) {
    view.w = targetWidth;
    view.h = static_cast<int>(width * kScreenHeight / kScreenWidth);
  } else {
    view.h = targetHeight;
    view.w = static_cast<int>(height * kScreenWidth / kScreenHeight);
  }
  view.x = (targetWidth - view.w) / 2;
  view.y = (targetHeight - view.h) / 2;
  return view;
}

int ViewToCanvas(int offset, int viewSize, int canvasSize) {
  if (viewSize <= 0 || offset < 0) return 0;
  if (offset >= viewSize) return canvasSize - 1;
  return static_cast<int>((2 * std::int64_t{offset} + 1) * canvasSize / (2 * std::int64_t{viewSize}));
}

namespace {

// The smallest offset d >= 0 that shows canvas coordinate `canvasPos` or one
// beyond it, or viewSize when none does: the smallest d with
// (2d + 1) * canvasSize >= 2 * viewSize * canvasPos.
int FirstViewShowing(int canvasPos, int viewSize, int canvasSize) {
  const std::int64_t need = 2 * std::int64_t{viewSize} * canvasPos - canvasSize;
  if (need <= 0) return 0;
  const std::int64_t step = 2 * std::int64_t{canvasSize};
  return static_cast<int>(std::min<std::int64_t>((need + step - 1) / step, viewSize));
}

}  // namespace

int CanvasToView(int canvasPos, int viewSize, int canvasSize) {
  return std::min(FirstViewShowing(canvasPos, viewSize, canvasSize), viewSize - 1);
}

ViewBlock ViewOfCanvasRect(const Rect& rect, const Viewport& view) {
  const int left = std::clamp(rect.x, 0, kScreenWidth);
  const int top = std::clamp(rect.y, 0, kScreenHeight);
  const int right = static_cast<int>(std::clamp<std::int64_t>(std::int64_t{rect.x} + rect.w, left, kScreenWidth));
  const int bottom = static_cast<int>(std::clamp<std::int64_t>(std::int64_t{rect.y} + rect.h, top, kScreenHeight));
  const int x0 = FirstViewShowing(left, view.w, kScreenWidth);
  const int y0 = FirstViewShowing(top, view.h, kScreenHeight);
  const int x1 = right == kScreenWidth ? view.w : FirstViewShowing(right, view.w, kScreenWidth);
  const int y1 = bottom == kScreenHeight ? view.h : FirstViewShowing(bottom, view.h, kScreenHeight);
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

std::optional<int> ProgramKey(std::int32_t sdlKeycode) {
  if (sdlKeycode == SDLK_RETURN || sdlKeycode == SDLK_KP_ENTER) return kKeyEnter;
  if (sdlKeycode == SDLK_ESCAPE) return kKeyEscape;
  if (sdlKeycode >= 0 && sdlKeycode < kKeyCount) return sdlKeycode;
  return std::nullopt;
}

std::optional<int> ProgramButton(int sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 3;
    default: return std::nullopt;
  }
}

FramePacer::Clock::time_point FramePacer::NextDeadline(Clock::time_point now) {
  constexpr std::chrono::nanoseconds kSecond = std::chrono::seconds(1);
  constexpr std::chrono::nanoseconds kPeriod = kSecond / kFramesPerSecond;
  ++frame_;
  // Deadlines are counted from the origin, not added up, so they never drift.
  auto deadline = origin_ + frame_ * kSecond / kFramesPerSecond;
  if (frame_ == 0 || now - deadline > kPeriod) {
    origin_ = now;
    frame_ = 0;
    deadline = now;
  }
  return deadline;
}

std::int64_t FramePacer::PassFramesUntil(Clock::time_point now) {
  if (frame_ < 0) return 0;
  constexpr std::chrono::nanoseconds kSecond = std::chrono::seconds(1);
  const auto last = origin_ + frame_ * kSecond / kFramesPerSecond;
  if (now <= last) return 0;
  const std::int64_t passed = std::chrono::nanoseconds(now - last).count() * kFramesPerSecond / kSecond.count();
  frame_ += passed;
  return passed;
}

SdlBackend::~SdlBackend() {
  lent_ = nullptr;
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
  // The program has its own entry and no SDL_main; on systems where SDL would
  // otherwise refuse to start without one (Windows), this says all is set.
  SDL_SetMainReady();
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, ScreenDrivers().c_str(), SDL_HINT_DEFAULT);
  IgnoreEventsSentToGoneWindows();
  KeepSdlFromLaunchingASessionBus();
  KeepXlibFromReadingAComposeTable();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
  sdlStarted_ = true;
  if (OnX11()) EndAtOnceWhenXServerGoes();
  if (!ShowsAScreen(SDL_GetCurrentVideoDriver()) || !OpenWindow()) {
    Close();
    return false;
  }
  SDL_AddEventWatch(WatchWindow, &repaintWhole_);
  watching_ = true;
  connection_.Watch(window_);
  arrow_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
  if (arrow_ != nullptr) SDL_SetCursor(arrow_);
  SDL_ShowCursor(SDL_ENABLE);

  MeasureDriverPacing();

  int width = 0, height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  const Viewport view = FitCanvas(width, height);
  SDL_WarpMouseInWindow(window_, view.x + CanvasToView(kCentreX, view.w, kScreenWidth),
                        view.y + CanvasToView(kCentreY, view.h, kScreenHeight));
  ResetInput(input);
  input.SetHoldPeriod(kHoldPeriodNs);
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
  exactMode_ = SDL_GetClosestDisplayMode(0, &wanted, &mode) != nullptr && mode.w == kScreenWidth &&
               mode.h == kScreenHeight;
  // Without the exact mode the desktop's own mode is kept and the canvas scaled.
  const Uint32 fullscreen = exactMode_ ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_FULLSCREEN_DESKTOP;
  // Made with the screen's place and size already: with no window manager to
  // enlarge it, a full-screen window would otherwise cover only part of it.
  SDL_Rect screen{0, 0, kScreenWidth, kScreenHeight};
  SDL_GetDisplayBounds(0, &screen);
  if (exactMode_) {
    screen.w = kScreenWidth;
    screen.h = kScreenHeight;
  }
  // Only a window manager answers a request for full screen; without one, SDL
  // would wait a tenth of a second for that answer, and a borderless window
  // over the whole screen is the same thing unless the mode has to change.
  const bool askFullScreen = (exactMode_ && ModeMustChange(mode)) || !OnX11() || X11WindowManagerRuns();
  window_ = SDL_CreateWindow("tugdice", screen.x, screen.y, screen.w, screen.h,
                             (askFullScreen ? fullscreen : Uint32{SDL_WINDOW_BORDERLESS}) | SDL_WINDOW_HIDDEN);
  if (window_ == nullptr) return false;
  if (askFullScreen && exactMode_) SDL_SetWindowDisplayMode(window_, &mode);
  SDL_ShowWindow(window_);

  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return false;
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  SDL_UpdateWindowSurface(window_);
  return true;
}

void SdlBackend::MeasureDriverPacing() {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  for (int i = 0; i < kTimedPresents; ++i) SDL_UpdateWindowSurface(window_);
  driverPaces_ = (Clock::now() - start) / kTimedPresents >= kPacedPresentInterval;
}

void SdlBackend::ResetInput(InputState& input) {
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  queueMayHoldEvents_ = true;
  input.ClearKeysAndButtons();
  input.PointerMoved(kCentreX, kCentreY);
}

void SdlBackend::Close() {
  TakeBackCanvas();
  if (watching_) SDL_DelEventWatch(WatchWindow, &repaintWhole_);
  if (staging_ != nullptr) SDL_FreeSurface(staging_);
  if (arrow_ != nullptr) SDL_FreeCursor(arrow_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  if (sdlStarted_) SDL_Quit();
  staging_ = nullptr;
  arrow_ = nullptr;
  window_ = nullptr;
  sdlStarted_ = false;
  watching_ = false;
  repaintWhole_ = true;
  shownSurface_ = nullptr;
  exactMode_ = false;
  driverPaces_ = false;
  pacer_ = FramePacer{};
  columnMap_.clear();
  quietQueries_ = 0;
  queueMayHoldEvents_ = true;
  inputThisFrame_ = inputLastFrame_ = false;
  sentLastFrame_ = true;
  lastRead_ = {};
  lastPump_ = {};
  lastStir_ = {};
  connection_.Stop();
}

SDL_Surface* SdlBackend::WindowSurface() {
  // SDL frees the surface and makes another at the first call after the
  // window changed size, and only then.
  if (lent_ != nullptr) {
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    if (width != kScreenWidth || height != kScreenHeight) TakeBackCanvas();
  }
  return SDL_GetWindowSurface(window_);
}

void SdlBackend::TakeBackCanvas() {
  if (lent_ != nullptr) lent_->MoveTo(nullptr);
  lent_ = nullptr;
}

void SdlBackend::PlaceCanvas(Canvas& canvas) {
  if (window_ == nullptr) return;
  SDL_Surface* surface = WindowSurface();
  const bool holds = surface != nullptr && CanHoldCanvas(*surface);
  // One canvas at a time lives in the surface, and none in one that cannot hold it.
  if (lent_ != &canvas || !holds) TakeBackCanvas();
  if (!holds) return;
  canvas.MoveTo(static_cast<std::uint32_t*>(surface->pixels));
  lent_ = &canvas;
}

// Only the changed rectangles are copied and handed to SDL; a frame with none
// sends nothing but is still paced. A new or resized surface, or an uncovered
// window, is painted whole.
void SdlBackend::Present(const Canvas& canvas, std::span<const Rect> changed) {
  quietQueries_ = 0;
  inputLastFrame_ = std::exchange(inputThisFrame_, false);
  sentLastFrame_ = true;
  if (window_ == nullptr) return;
  SDL_Surface* target = WindowSurface();
  const bool whole = target != nullptr && (repaintWhole_ || target != shownSurface_ || target->w != shownSize_.w ||
                                           target->h != shownSize_.h);
  const bool sends = whole || (target != nullptr && !changed.empty());
  // The grid is kept on every frame, so that frames that send nothing wait in
  // step with those that the driver holds to the vertical blank.
  const auto deadline = pacer_.NextDeadline(FramePacer::Clock::now());
  if (!driverPaces_ || !sends) connection_.SleepUntil(deadline);
  sentLastFrame_ = sends;
  if (!sends) return;
  if (whole) {
    // A surface that could not be painted is tried whole again next time.
    const bool painted = !ShowCanvas(canvas, *target, std::span<const Rect>(&kWholeScreen, 1)).empty();
    repaintWhole_ = !painted;
    shownSurface_ = target;
    shownSize_ = Viewport{0, 0, target->w, target->h};
    SDL_UpdateWindowSurface(window_);
    return;
  }
  std::vector<SDL_Rect> shown;
  for (const ViewBlock& block : ShowCanvas(canvas, *target, changed)) shown.push_back({block.x, block.y, block.w, block.h});
  if (!shown.empty()) SDL_UpdateWindowSurfaceRects(window_, shown.data(), static_cast<int>(shown.size()));
}

std::vector<ViewBlock> SdlBackend::ShowCanvas(const Canvas& canvas, SDL_Surface& target,
                                              std::span<const Rect> changed) {
  const Viewport view = FitCanvas(target.w, target.h);
  if (view.w <= 0 || view.h <= 0) return {};
  const bool whole = changed.size() == 1 && changed[0] == kWholeScreen;
  if (whole) FillBars(target, view);
  if (columnMap_.size() != static_cast<std::size_t>(view.w)) {
    columnMap_.resize(static_cast<std::size_t>(view.w));
    for (int x = 0; x < view.w; ++x) {
      columnMap_[static_cast<std::size_t>(x)] = ViewToCanvas(x, view.w, kScreenWidth);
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
      CopyCanvas(canvas.Data(), view, block, columnMap_, origin, target.pitch, target.format->Amask);
    }
    SDL_UnlockSurface(&target);
    return shown;
  }

  // Any other pixel layout: scale into a surface of the canvas's layout, then
  // let SDL convert each block into place.
  if (staging_ == nullptr || staging_->w != view.w || staging_->h != view.h) {
    if (staging_ != nullptr) SDL_FreeSurface(staging_);
    staging_ = SDL_CreateRGBSurfaceWithFormat(0, view.w, view.h, 32, SDL_PIXELFORMAT_RGB888);
    if (staging_ == nullptr) return {};
  }
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const ViewBlock& block = blocks[i];
    CopyCanvas(canvas.Data(), view, block, columnMap_, static_cast<std::uint8_t*>(staging_->pixels),
               staging_->pitch, 0);
    SDL_Rect from{block.x, block.y, block.w, block.h};
    SDL_Rect place{shown[i].x, shown[i].y, block.w, block.h};
    SDL_BlitSurface(staging_, &from, &target, &place);
  }
  return shown;
}

void SdlBackend::PumpEvents(InputState& input) {
  if (window_ == nullptr) return;
  // Reading the window system's connection is a system call, and a frame asks
  // its dozen questions within microseconds: they share one read, so an event
  // reaches the program at most a millisecond after it arrived.
  const auto now = FramePacer::Clock::now();
  input.QueryAt(InputClock(now));
  if (now - lastRead_ >= kReadInterval) {
    lastRead_ = now;
    TakeInEvents(now);
  }
  // SDL's queue gains events only while SDL takes them in (its other calls
  // here queue none), and this thread is the only one that makes it: once
  // emptied it stays empty until then.
  bool tookAny = false;
  if (queueMayHoldEvents_) {
    const Taken taken = TakeQueuedEvents(input);
    inputThisFrame_ = taken.input || inputThisFrame_;
    tookAny = taken.any;
    queueMayHoldEvents_ = false;
  }
  // A frame asks a few dozen questions at most before it presents; far more
  // in a row that find nothing new is a loop waiting for input (a held
  // button). Its next answer can only change with the next event or a
  // held-back release, so sleep until one of them instead of asking again at
  // once. The bound lets SDL's own timed work (a focus change it holds back
  // for a moment) still happen. The count starts again after an event or a
  // release, so the questions the frame asks after the wait are answered at
  // once.
  if (tookAny) quietQueries_ = 0;
  if (tookAny || ++quietQueries_ <= kQueriesInAFrame) return;
  const std::optional<InputTime> release = input.NextRelease();
  SDL_Event event;
  const bool arrived = SDL_WaitEventTimeout(&event, SleepMs(release, now)) == 1;
  lastRead_ = FramePacer::Clock::now();
  connection_.Forget();
  const InputTime woke = InputClock(lastRead_);
  input.QueryAt(woke);
  if (arrived || (release && woke >= *release)) quietQueries_ = 0;
  if (arrived) inputThisFrame_ = TakeWokenBy(event, input) || inputThisFrame_;
}

SdlBackend::Taken SdlBackend::TakeQueuedEvents(InputState& input) {
  Taken taken;
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    taken.input = TakeEvent(event, input) || taken.input;
    taken.any = true;
  }
  return taken;
}

bool SdlBackend::TakeWokenBy(const SDL_Event& event, InputState& input) {
  const bool first = TakeEvent(event, input);
  return TakeQueuedEvents(input).input || first;
}

// Sleeps in SDL's own wait, which takes in events as they come and does
// SDL's timed work when it wakes. Until the connection has been quiet for a
// moment, SDL may still hold back a change (a focus change) that it makes at
// its next taking in, so the sleeps are short then.
std::int64_t SdlBackend::Rest(InputState& input) {
  if (window_ == nullptr || sentLastFrame_ || inputLastFrame_) return 0;
  for (bool woken = false; !woken;) {
    const auto now = FramePacer::Clock::now();
    const auto settled = lastStir_ + kSettleTime;
    const int sleepMs = now < settled ? static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(settled - now).count())
                                      : kQuietPumpIntervalMs;
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, sleepMs) != 1) continue;
    lastStir_ = FramePacer::Clock::now();
    input.QueryAt(InputClock(lastStir_));
    woken = TakeWokenBy(event, input);
  }
  const auto now = FramePacer::Clock::now();
  lastRead_ = now;
  lastPump_ = now;
  connection_.Forget();
  queueMayHoldEvents_ = false;
  quietQueries_ = 0;
  inputThisFrame_ = true;
  return pacer_.PassFramesUntil(now);
}

// SDL takes in events unless its connection has been quiet for a while and
// it took them in a moment ago: then there is nothing to take in, and an
// idle frame costs the one poll that is its sleep instead of several reads.
void SdlBackend::TakeInEvents(FramePacer::Clock::time_point now) {
  if (!connection_.Quiet(now, kReadInterval)) lastStir_ = now;
  if (now - lastStir_ < kSettleTime || now - lastPump_ >= kQuietPumpInterval) {
    SDL_PumpEvents();
    queueMayHoldEvents_ = true;
    connection_.Taken();
    lastPump_ = now;
  }
}

bool SdlBackend::TakeEvent(const SDL_Event& event, InputState& input) {
  switch (event.type) {
    case SDL_MOUSEMOTION:
      PointerAt(event.motion.x, event.motion.y, input);
      return false;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      PointerAt(event.button.x, event.button.y, input);
      if (const auto button = ProgramButton(event.button.button)) {
        if (event.type == SDL_MOUSEBUTTONDOWN) {
          input.ButtonDown(*button);
        } else {
          input.ButtonUp(*button);
        }
      }
      return true;
    case SDL_KEYDOWN:
      if (const auto key = ProgramKey(event.key.keysym.sym)) input.KeyDown(*key, event.key.repeat != 0);
      return true;
    case SDL_KEYUP:
      if (const auto key = ProgramKey(event.key.keysym.sym)) input.KeyUp(*key);
      return true;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
          input.ClearKeysAndButtons();
          return true;
        case SDL_WINDOWEVENT_EXPOSED:
          // Show the last frame again: a loop waiting on a button, or at
          // rest, presents nothing.
          SDL_UpdateWindowSurface(window_);
          return false;
        case SDL_WINDOWEVENT_MOVED:
        case SDL_WINDOWEVENT_ENTER:
        case SDL_WINDOWEVENT_LEAVE:
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_MINIMIZED:
          return false;
        default:
          // A new size or a shown window gets a new surface, painted whole
          // by the next frame; a close request is taken in and ignored.
          return true;
      }
    case SDL_QUIT:
      // The program keeps running.
      return true;
    default:
      return false;
  }
}

void SdlBackend::PointerAt(int windowX, int windowY, InputState& input) const {
  int width = 0, height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  const Viewport view = FitCanvas(width, height);
  input.PointerMoved(ViewToCanvas(windowX - view.x, view.w, kScreenWidth),
                     ViewToCanvas(windowY - view.y, view.h, kScreenHeight));
}

// Static, so that the screen is also closed when the program ends through exit().
Backend& ScreenBackend() {
  static SdlBackend screen;
  return screen;
}

}  // namespace tug
