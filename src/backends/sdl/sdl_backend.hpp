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
//
// This file is the window; where the canvas lands in it is viewport.hpp, the
// pacing frame_pacer.hpp, the taking in of events and the rest
// sdl_event_intake.hpp, and the X11 set-up x11_desktop.hpp.
#include <cstdint>
#include <vector>

#include "backend.hpp"
#include "frame_pacer.hpp"
#include "sdl_event_intake.hpp"
#include "viewport.hpp"

struct SDL_Window;
struct SDL_Surface;
struct SDL_Cursor;

namespace tug {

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

  SDL_Window* Window() const { return open_.window; }
  // Whether the driver's presents were found to wait for the vertical blank.
  bool DriverPacesPresents() const { return open_.driverPaces; }
  // True when the screen could be set to exactly 1024 x 768.
  bool ExactMode() const { return open_.exactMode; }

 private:
  // Everything that lives while the window is open; closing puts it back as
  // it was made.
  struct OpenState {
    SDL_Window* window = nullptr;
    SDL_Cursor* arrow = nullptr;
    SDL_Surface* staging = nullptr;  // for window surfaces not in 0x00RRGGBB
    Canvas* lent = nullptr;          // the canvas living in the window's surface
    bool sdlStarted = false;
    bool watching = false;
    // Set when the window must be painted whole at the next present.
    bool repaintWhole = true;
    // The surface last painted whole, and its size: another one is new.
    const SDL_Surface* shownSurface = nullptr;
    Viewport shownSize;
    bool exactMode = false;
    bool driverPaces = false;
    FramePacer pacer;
    std::vector<int> columnMap;  // canvas column for each viewport column
    SdlEventIntake intake;
  };

  bool OpenWindow();
  void MeasureDriverPacing();
  // The window's surface, moving the lent canvas out first when SDL is about
  // to replace it.
  SDL_Surface* WindowSurface();
  void TakeBackCanvas();
  // Copies the changed canvas rectangles into the target (with the bars when
  // the whole screen changed); returns the window rectangles that now differ.
  std::vector<ViewBlock> ShowCanvas(const Canvas& canvas, SDL_Surface& target, std::span<const Rect> changed);

  OpenState open_;
};

}  // namespace tug
