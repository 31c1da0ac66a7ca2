// The least a program can pay to keep a still 1024 x 768 frame on the screen
// through SDL2: a window surface filled once, then presented again at 60 Hz
// with its own pacing, taking in events between presents. scripts/measure
// runs it beside tugdice as the baseline for idle cost. Escape ends it.
//
// With --sleep-only it opens nothing and only keeps the same pacing: what
// waking sixty times a second costs on the machine, which no 60 Hz program
// can go below. It runs until it is killed.
#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <string_view>
#include <thread>

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// A frame with something on it, so that nothing could skip it as empty.
void PaintStripes(SDL_Surface& surface) {
  SDL_LockSurface(&surface);
  for (int y = 0; y < surface.h; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface.pixels) + y * surface.pitch);
    for (int x = 0; x < surface.w; ++x) row[x] = ((x / 64 + y / 48) % 2 != 0) ? 0x00406080u : 0x00C0A060u;
  }
  SDL_UnlockSurface(&surface);
}

bool EscapePressed() {
  SDL_Event event;
  bool escape = false;
  while (SDL_PollEvent(&event) != 0) {
    if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) escape = true;
  }
  return escape;
}

}  // namespace

// Sleeps to the deadlines of a 60 Hz grid; `frame` is called once for each,
// until it returns false.
template <typename Frame>
void EverySixtiethOfASecond(Frame frame) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  for (long n = 1; frame(); ++n) std::this_thread::sleep_until(start + n * std::chrono::microseconds(16'667));
}

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "--sleep-only") {
    EverySixtiethOfASecond([] { return true; });
    return 0;
  }
  // As tugdice does on X11: the window surface through shared memory, not GL.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("still frame", 0, 0, kWidth, kHeight, SDL_WINDOW_BORDERLESS);
  SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
  if (surface == nullptr) return 1;
  PaintStripes(*surface);

  EverySixtiethOfASecond([window] {
    if (EscapePressed()) return false;
    SDL_UpdateWindowSurface(window);
    return true;
  });
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
