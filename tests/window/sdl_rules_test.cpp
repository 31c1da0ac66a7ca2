// The rules of the SDL2 backend that need no screen: where the canvas lands in
// a screen of another size, how pointer positions map back, and key and
// button codes.
#include <SDL_keycode.h>
#include <SDL_mouse.h>
#include <gtest/gtest.h>

#include "sdl_backend.hpp"

namespace tug {
namespace {

TEST(FitCanvas, LargestCentredRectangleOfTheCanvasAspect) {
  struct Case {
    int width, height;
    Viewport expected;
  };
  const Case cases[] = {
      {1024, 768, {0, 0, 1024, 768}},    {2048, 1536, {0, 0, 2048, 1536}},
      {800, 600, {0, 0, 800, 600}},      {1280, 1024, {0, 32, 1280, 960}},
      {1920, 1080, {240, 0, 1440, 1080}}, {1280, 800, {107, 0, 1066, 800}},
      {1024, 769, {0, 0, 1024, 768}},    {0, 768, {}},
      {1024, -1, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitCanvas(c.width, c.height), c.expected) << c.width << " x " << c.height;
  }
}

TEST(ViewToCanvas, SamplesAtPixelCentresAndClampsOutside) {
  struct Case {
    int offset, viewSize, expected;
  };
  const Case cases[] = {
      {0, 1024, 0},    {1023, 1024, 1023}, {2, 2048, 1},   {3, 2048, 1},  {2047, 2048, 1023},
      {0, 800, 0},     {799, 800, 1023},   {400, 800, 512}, {-1, 1024, 0}, {-100000, 1280, 0},
      {1024, 1024, 1023}, {1 << 30, 1280, 1023}, {5, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ViewToCanvas(c.offset, c.viewSize, 1024), c.expected)
        << "offset " << c.offset << " of " << c.viewSize;
  }
}

// CanvasToView gives the first screen offset showing a canvas position (or the
// next shown one, when scaling down skips it), whatever the scale.
TEST(CanvasToView, FindsTheFirstOffsetShowingThePosition) {
  for (const int canvasSize : {1024, 768}) {
    for (const int viewSize : {600, 768, 800, 960, 1024, 1066, 1080, 1280, 1440, 2048}) {
      for (int pos = 0; pos < canvasSize; ++pos) {
        const int offset = CanvasToView(pos, viewSize, canvasSize);
        ASSERT_GE(ViewToCanvas(offset, viewSize, canvasSize), pos) << viewSize << " " << pos;
        if (offset > 0) {
          ASSERT_LT(ViewToCanvas(offset - 1, viewSize, canvasSize), pos) << viewSize << " " << pos;
        }
        if (viewSize >= canvasSize) {
          ASSERT_EQ(ViewToCanvas(offset, viewSize, canvasSize), pos) << viewSize << " " << pos;
        }
      }
    }
  }
}

// The viewport pixels that show a changed canvas rectangle are exactly those
// whose nearest-neighbour canvas pixel lies in it, whatever the scale.
TEST(ViewOfCanvasRect, HoldsExactlyTheViewPixelsShowingTheRectangle) {
  const Rect rects[] = {{0, 0, 1024, 768}, {0, 0, 1, 1},         {1023, 767, 1, 1}, {52, 130, 41, 41},
                        {10, 10, 160, 16}, {-50, 700, 100, 500}, {500, 300, 0, 10}, {2000, 10, 5, 5},
                        {1, 1, 1, 1},      {511, 383, 3, 3}};
  // The first offset and the count of the view offsets that show canvas
  // positions begin..begin+length-1, found one by one.
  const auto showing = [](int viewSize, int canvasSize, int begin, int length) {
    std::pair<int, int> found{0, 0};
    for (int offset = 0; offset < viewSize; ++offset) {
      const int pos = ViewToCanvas(offset, viewSize, canvasSize);
      if (pos < begin || static_cast<long long>(pos) >= static_cast<long long>(begin) + length) continue;
      if (found.second == 0) found.first = offset;
      ++found.second;
    }
    return found;
  };
  for (const auto& [width, height] : {std::pair{1024, 768}, {1280, 1024}, {1920, 1080}, {800, 600}, {300, 200}}) {
    const Viewport view = FitCanvas(width, height);
    for (const Rect& rect : rects) {
      const auto [x, w] = showing(view.w, kScreenWidth, rect.x, rect.w);
      const auto [y, h] = showing(view.h, kScreenHeight, rect.y, rect.h);
      const ViewBlock expected = w > 0 && h > 0 ? ViewBlock{x, y, w, h} : ViewBlock{};
      EXPECT_EQ(ViewOfCanvasRect(rect, view), expected)
          << width << "x" << height << " rect " << rect.x << "," << rect.y << " " << rect.w << "x" << rect.h;
    }
  }
}

TEST(ProgramKey, EnterAndEscapeHaveFixedCodesOthersBelow256StandForThemselves) {
  struct Case {
    std::int32_t sdl;
    std::optional<int> expected;
  };
  const Case cases[] = {
      {SDLK_RETURN, 13}, {SDLK_KP_ENTER, 13},  {SDLK_ESCAPE, 27},     {SDLK_a, 97},
      {SDLK_SPACE, 32},  {SDLK_BACKSPACE, 8},  {SDLK_DELETE, 127},    {SDLK_F1, std::nullopt},
      {SDLK_LEFT, std::nullopt}, {SDLK_KP_1, std::nullopt}, {256, std::nullopt}, {-1, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ProgramKey(c.sdl), c.expected) << "SDL key " << c.sdl;
}

TEST(ProgramButton, LeftRightMiddleAreOneTwoThree) {
  struct Case {
    int sdl;
    std::optional<int> expected;
  };
  const Case cases[] = {
      {SDL_BUTTON_LEFT, 1},         {SDL_BUTTON_RIGHT, 2},        {SDL_BUTTON_MIDDLE, 3},
      {SDL_BUTTON_X1, std::nullopt}, {SDL_BUTTON_X2, std::nullopt}, {0, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ProgramButton(c.sdl), c.expected) << "SDL button " << c.sdl;
}

}  // namespace
}  // namespace tug
