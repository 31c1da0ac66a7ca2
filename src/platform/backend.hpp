#pragma once
// The one seam between the program and the outside world: a real screen
// (SDL2) or a virtual one for tests.
#include "canvas.hpp"
#include "input.hpp"

namespace tug {

class Backend {
 public:
  virtual ~Backend() = default;
  // Opens the 1024 x 768 display, clears it to black and presents it, moves the
  // pointer to (512, 384) and clears all key and button state. False when no
  // display can be had.
  virtual bool Open(InputState& input) = 0;
  // Shows the canvas at the next vertical blank (or paced to 60 per second).
  virtual void Present(const Canvas& canvas) = 0;
  // Takes in every pending input event.
  virtual void PumpEvents(InputState& input) = 0;
};

}  // namespace tug
