#pragma once
// The real screen and input through SDL2.
//
// The 1024 x 768 canvas is shown through the window's own surface (no
// SDL_Renderer, which would pull in the GL stack for a plain pixel copy). A
// surface of exactly the canvas's size and pixel layout is lent to the
// program's canvas, which then draws its frames straight into it; any other
// surface gets the changed parts of the canvas copied into it. When
// the screen cannot be put in a 1024 x 768 mode the canvas is scaled to the
// whole screen, aspect kept, nearest neighbour, with black bars, and pointer
// positions are mapped back into canvas pixels.
//
// Presents are paced to 60 per second: by the driver when its presents wait for
// the vertical blank (timed when the display opens), otherwise by sleeping to
// deadlines on a fixed 1/60 s grid.
//
// At rest (see Backend::Rest) it sleeps in SDL's wait for an event, waking
// for input, and every ten seconds for SDL's own timed work; pointer motion
// is taken in and exposure repainted from the window's surface without
// waking the program.
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "backend.hpp"
#include "x11_window_manager.hpp"

struct SDL_Window;
struct SDL_Surface;
struct SDL_Cursor;
union SDL_Event;

namespace tug {

// Where the canvas lands inside a target of some size: the largest rectangle of
// the canvas's aspect that fits, centred.
struct Viewport {
  int x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const Viewport&, const Viewport&) = default;
};
Viewport FitCanvas(int targetWidth, int targetHeight);

// The canvas coordinate shown at offset `offset` of a viewport side of
// `viewSize` pixels, sampled at the target pixel's centre and clamped to the
// canvas, so offsets in the bars map to the nearest edge.
int ViewToCanvas(int offset, int viewSize, int canvasSize);
// The first viewport offset that shows canvas coordinate `canvasPos`.
int CanvasToView(int canvasPos, int viewSize, int canvasSize);

// A block of viewport pixels: offsets x..x+w-1 of rows y..y+h-1.
struct ViewBlock {
  int x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const ViewBlock&, const ViewBlock&) = default;
};
// The viewport pixels that show canvas pixels of `rect` (cut to the canvas):
// exactly those whose nearest-neighbour canvas pixel lies in it; empty when
// the scaling shows none of them.
ViewBlock ViewOfCanvasRect(const Rect& rect, const Viewport& view);

// The program's key code for an SDL key code: Enter (main and keypad) is 13,
// Escape 27, other codes below 256 stand for themselves; none for the rest.
std::optional<int> ProgramKey(std::int32_t sdlKeycode);
// The program's mouse button for an SDL button: 1 left, 2 right, 3 middle.
std::optional<int> ProgramButton(int sdlButton);

// Deadlines for presents on a fixed grid of 1/60 s from the first one. A frame
// that comes late keeps the grid (the next deadline may already have passed);
// one more than a whole period late starts a new grid rather than letting a
// burst of frames catch up.
class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kFramesPerSecond = 60;

  // The time at which the next present should happen, given the time now.
  Clock::time_point NextDeadline(Clock::time_point now);
  // Counts the whole frame periods from the last deadline to `now` as frames
  // that passed, so that the next deadline follows them on the grid; returns
  // how many.
  std::int64_t PassFramesUntil(Clock::time_point now);

 private:
  Clock::time_point origin_{};
  std::int64_t frame_ = -1;
};

class SdlBackend final : public Backend {
 public:
  SdlBackend() = default;
  ~SdlBackend() override;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  bool Open(InputState& input) override;
  void Present(const Canvas& canvas, std::span<const Rect> changed) override;
  void PlaceCanvas(Canvas& canvas) override;
  void PumpEvents(InputState& input) override;
  std::int64_t Rest(InputState& input) override;

  // Closes the window and SDL, first moving a canvas that lives in the
  // window's surface back into memory of its own; Open may be called again
  // afterwards. The destructor closes too but leaves a lent canvas alone: at
  // exit the program's canvas, made after the backend, is gone already.
  void Close();

  SDL_Window* Window() const { return window_; }
  // Whether the driver's presents were found to wait for the vertical blank.
  bool DriverPacesPresents() const { return driverPaces_; }
  // True when the screen could be set to exactly 1024 x 768.
  bool ExactMode() const { return exactMode_; }

 private:
  bool OpenWindow();
  void MeasureDriverPacing();
  // The window's surface, moving the lent canvas out first when SDL is about
  // to replace it.
  SDL_Surface* WindowSurface();
  void TakeBackCanvas();
  // Copies the changed canvas rectangles into the target (with the bars when
  // the whole screen changed); returns the window rectangles that now differ.
  std::vector<ViewBlock> ShowCanvas(const Canvas& canvas, SDL_Surface& target, std::span<const Rect> changed);
  void ResetInput(InputState& input);
  void TakeInEvents(FramePacer::Clock::time_point now);
  // Applies one event; true when it can change what the program reads or
  // shows (pointer motion alone and exposure, repainted here, cannot).
  bool TakeEvent(const SDL_Event& event, InputState& input);
  struct Taken {
    bool any = false;    // an event was taken in
    bool input = false;  // one of them could change what the program reads or shows
  };
  // Takes in every event in SDL's queue.
  Taken TakeQueuedEvents(InputState& input);
  // Takes in the event that ended a wait, then every event queued behind it;
  // true when one of them was input.
  bool TakeWokenBy(const SDL_Event& event, InputState& input);
  void PointerAt(int windowX, int windowY, InputState& input) const;

  SDL_Window* window_ = nullptr;
  SDL_Cursor* arrow_ = nullptr;
  SDL_Surface* staging_ = nullptr;  // for window surfaces not in 0x00RRGGBB
  Canvas* lent_ = nullptr;          // the canvas living in the window's surface
  bool sdlStarted_ = false;
  bool watching_ = false;
  // Set when the window must be painted whole at the next present.
  bool repaintWhole_ = true;
  // The surface last painted whole, and its size: another one is new.
  const SDL_Surface* shownSurface_ = nullptr;
  Viewport shownSize_;
  bool exactMode_ = false;
  bool driverPaces_ = false;
  FramePacer pacer_;
  std::vector<int> columnMap_;  // canvas column for each viewport column
  FramePacer::Clock::time_point lastRead_{};  // of the window system's connection
  FramePacer::Clock::time_point lastPump_{};  // when SDL last took in events
  FramePacer::Clock::time_point lastStir_{};  // when its connection last had something new
  X11ConnectionWatch connection_;
  // Input queries in a row that found nothing new, since the last present,
  // event or sleep.
  int quietQueries_ = 0;
  // SDL may have queued events since its queue was last emptied.
  bool queueMayHoldEvents_ = true;
  // Whether the frame under way, and the one last presented, took in input
  // other than pointer motion; whether that one sent anything to the screen.
  bool inputThisFrame_ = false;
  bool inputLastFrame_ = false;
  bool sentLastFrame_ = true;
};

}  // namespace tug
