// The board scene drawn the way a C++ developer would reach for first: SDL2's
// own software renderer on a 1024 x 768 surface. Pictures are textures with
// colour modulation in SDL_BLENDMODE_BLEND; their alpha is made 0 or 255 at
// upload (below 128 or not), so blending writes exactly the masked pixels,
// the nearest peer of the program's mask mode. Dice are filled rectangles,
// lines and one-pixel-high rectangles for the rows of each pip; text is one
// texture holding all glyphs, copied a character at a time.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "board.hpp"
#include "board_layout.hpp"
#include "board_scene.hpp"
#include "command_list.hpp"
#include "font.hpp"
#include "model.hpp"
#include "order_line.hpp"
#include "platform.hpp"

namespace tug::bench {
namespace {

using namespace board_layout;

struct Shade {
  Uint8 red;
  SDL_Rect line;  // first pixel (x, y) and last pixel (w, h), both drawn
};

constexpr Uint8 kBodyRed = 150;
constexpr SDL_Rect kBody{1, 1, 38, 38};
constexpr std::array<Shade, 8> kBevelLines{{
    {130, {1, 0, 39, 0}},   {130, {0, 1, 0, 39}},   {200, {1, 1, 39, 1}},   {200, {1, 1, 1, 39}},
    {100, {39, 1, 39, 39}}, {100, {1, 39, 39, 39}}, {80, {1, 40, 39, 40}},  {80, {40, 1, 40, 39}},
}};

struct PipPass {
  Uint8 red, green, blue;
  int shift;
  int size;
};
constexpr std::array<PipPass, 3> kPipPasses{{{90, 0, 0, 0, 8}, {190, 0, 0, 1, 8}, {250, 250, 250, 1, 7}}};

// Pip box corners per face, a face's pips in drawing order.
const std::array<std::vector<SDL_Point>, 6> kPipCorners{{
    {{15, 15}},
    {{5, 5}, {25, 25}},
    {{5, 5}, {15, 15}, {25, 25}},
    {{5, 5}, {25, 5}, {5, 25}, {25, 25}},
    {{5, 5}, {25, 5}, {5, 25}, {25, 25}, {15, 15}},
    {{5, 3}, {25, 3}, {5, 28}, {25, 28}, {25, 15}, {5, 15}},
}};

// The rows of a filled circle in a size x size box, covering the pixels whose
// centres lie inside: x offset and width per row.
std::vector<SDL_Rect> CircleRows(int size) {
  std::vector<SDL_Rect> rows;
  for (int y = 0; y < size; ++y) {
    int first = size, last = -1;
    for (int x = 0; x < size; ++x) {
      const int dx = 2 * x + 1 - size, dy = 2 * y + 1 - size;
      if (dx * dx + dy * dy <= size * size) {
        first = std::min(first, x);
        last = x;
      }
    }
    if (last >= first) rows.push_back({first, y, last - first + 1, 1});
  }
  return rows;
}

// Pictures keep their pixels; alpha becomes all or nothing at the mask's threshold.
SDL_Texture* UploadPicture(SDL_Renderer* renderer, const Picture& picture) {
  std::vector<std::uint32_t> pixels(picture.argb);
  for (std::uint32_t& p : pixels) p = (p >> 24) >= 128 ? (p | 0xFF000000u) : (p & 0x00FFFFFFu);
  SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                           picture.width, picture.height);
  SDL_UpdateTexture(texture, nullptr, pixels.data(), picture.width * 4);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  return texture;
}

// All glyphs side by side, white where set and transparent elsewhere.
SDL_Texture* UploadFont(SDL_Renderer* renderer) {
  constexpr int kGlyphs = kLastGlyph - kFirstGlyph + 1;
  const int width = kGlyphs * kGlyphWidth;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * kGlyphHeight, 0);
  for (int code = kFirstGlyph; code <= kLastGlyph; ++code) {
    const std::uint8_t* rows = GlyphRows(static_cast<unsigned char>(code));
    for (int y = 0; y < kGlyphHeight; ++y) {
      for (int x = 0; x < kGlyphWidth; ++x) {
        if (rows[y] & (0x80u >> x)) {
          pixels[static_cast<std::size_t>(y) * width + (code - kFirstGlyph) * kGlyphWidth + x] = 0xFFFFFFFFu;
        }
      }
    }
  }
  SDL_Texture* texture =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, width, kGlyphHeight);
  SDL_UpdateTexture(texture, nullptr, pixels.data(), width * 4);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  return texture;
}

class SdlScene {
 public:
  SdlScene() {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, 32, SDL_PIXELFORMAT_RGB888);
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    background_ = UploadPicture(renderer_, *backgroundPicture);
    track_ = UploadPicture(renderer_, *trackPicture);
    marker_ = UploadPicture(renderer_, *markerPicture);
    font_ = UploadFont(renderer_);
    for (const PipPass& pass : kPipPasses) circles_.push_back(CircleRows(pass.size));
  }
  ~SdlScene() {
    for (SDL_Texture* texture : {background_, track_, marker_, font_}) SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(surface_);
  }
  SdlScene(const SdlScene&) = delete;
  SdlScene& operator=(const SdlScene&) = delete;

  // The board frame in the program's order and colours, from the same model.
  void DrawFrame() {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    CopyPicture(background_, *backgroundPicture, 0, 0);
    for (int row = 0; row < kSliderCount; ++row) {
      const Slider& slider = sliders[static_cast<std::size_t>(row)];
      CopyPicture(track_, *trackPicture, kTrackX, TrackY(row));
      CopyPicture(marker_, *markerPicture, slider.markerX + kMarkerStep * slider.value, slider.markerY);
    }
    for (int row = 0; row < kSliderCount; ++row) {
      DrawDieFace(kLeftDieX, DieY(row), dice[static_cast<std::size_t>(2 * row)]);
      DrawDieFace(kRightDieX, DieY(row), dice[static_cast<std::size_t>(2 * row + 1)]);
    }
    for (int k = 0; k < kCommandCount; ++k) {
      const int row = kSliderCount - 1 - k / 2;
      DrawString(commandList[static_cast<std::size_t>(k)], k % 2 == 0 ? 49 : 809, TrackY(row) - 20);
    }
    BuildOrderLine();
    DrawString(OrderLineText(), 10, 10);
    SDL_RenderFlush(renderer_);
  }

  const SDL_Surface& Surface() const { return *surface_; }

 private:
  void CopyPicture(SDL_Texture* texture, const Picture& picture, int x, int y) {
    SDL_SetTextureColorMod(texture, tint_.r, tint_.g, tint_.b);
    const SDL_Rect place{x, y, picture.width, picture.height};
    SDL_RenderCopy(renderer_, texture, nullptr, &place);
  }

  void DrawDieFace(int x, int y, int face) {
    SDL_SetRenderDrawColor(renderer_, kBodyRed, 0, 0, 255);
    const SDL_Rect body{x + kBody.x, y + kBody.y, kBody.w, kBody.h};
    SDL_RenderFillRect(renderer_, &body);
    for (const Shade& shade : kBevelLines) {
      SDL_SetRenderDrawColor(renderer_, shade.red, 0, 0, 255);
      SDL_RenderDrawLine(renderer_, x + shade.line.x, y + shade.line.y, x + shade.line.w, y + shade.line.h);
    }
    for (std::size_t pass = 0; pass < kPipPasses.size(); ++pass) {
      const PipPass& p = kPipPasses[pass];
      SDL_SetRenderDrawColor(renderer_, p.red, p.green, p.blue, 255);
      if (face < 1 || face > 6) continue;
      rects_.clear();
      for (const SDL_Point& corner : kPipCorners[static_cast<std::size_t>(face - 1)]) {
        for (const SDL_Rect& r : circles_[pass]) {
          rects_.push_back({x + p.shift + corner.x + r.x, y + p.shift + corner.y + r.y, r.w, r.h});
        }
      }
      SDL_RenderFillRects(renderer_, rects_.data(), static_cast<int>(rects_.size()));
    }
    // As the program's dice do, the last pip colour tints what follows.
    tint_ = {250, 250, 250};
  }

  void DrawString(std::string_view text, int x, int y) {
    SDL_SetTextureColorMod(font_, tint_.r, tint_.g, tint_.b);
    for (const char ch : text) {
      const auto code = static_cast<unsigned char>(ch);
      if (code < kFirstGlyph || code > kLastGlyph) continue;
      const SDL_Rect glyph{(code - kFirstGlyph) * kGlyphWidth, 0, kGlyphWidth, kGlyphHeight};
      const SDL_Rect place{x, y, kGlyphWidth, kGlyphHeight};
      SDL_RenderCopy(renderer_, font_, &glyph, &place);
      x += kGlyphWidth;
    }
  }

  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* background_ = nullptr;
  SDL_Texture* track_ = nullptr;
  SDL_Texture* marker_ = nullptr;
  SDL_Texture* font_ = nullptr;
  std::vector<std::vector<SDL_Rect>> circles_;
  std::vector<SDL_Rect> rects_;
  Rgb tint_{250, 250, 250};
};

// Pixels where the two frames differ, to show that they draw the same scene.
std::int64_t DifferingPixels(const SDL_Surface& surface, const Canvas& canvas) {
  std::int64_t differ = 0;
  for (int y = 0; y < kScreenHeight; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(surface.pixels) +
                                                             static_cast<std::ptrdiff_t>(y) * surface.pitch);
    for (int x = 0; x < kScreenWidth; ++x) differ += (row[x] & 0xFFFFFFu) != canvas.Pixel(x, y);
  }
  return differ;
}

void BM_BoardFrameSdlSoftwareRenderer(benchmark::State& state) {
  SetUpBoardScene();
  SdlScene scene;
  for (auto _ : state) {
    scene.DrawFrame();
    benchmark::ClobberMemory();
  }
  ComposeBoardFrame();
  state.counters["differing_pixels"] = static_cast<double>(DifferingPixels(scene.Surface(), TheCanvas()));
}
BENCHMARK(BM_BoardFrameSdlSoftwareRenderer)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tug::bench
