// Frames drawn through the recorder, and shown by copying only the rectangles
// it reports, must equal the same frames drawn whole, pixel for pixel; and
// the canvas's clip rectangle must cut every primitive exactly.
#include "frame_recorder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <ostream>
#include <string>
#include <vector>

#include "picture.hpp"

namespace tug {
namespace {

using Pixels = std::vector<std::uint32_t>;

Pixels PixelsOf(const Canvas& canvas) {
  return Pixels(canvas.Data(), canvas.Data() + std::size_t{kScreenWidth} * kScreenHeight);
}

// A picture with a random mix of opaque and transparent pixels (alpha on
// both sides of the mask's threshold) and random colours.
Picture RandomPicture(std::mt19937& random, int width, int height) {
  Picture picture{width, height, {}};
  picture.argb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  std::uniform_int_distribution<std::uint32_t> any;
  for (std::uint32_t& p : picture.argb) p = any(random);
  return picture;
}

// Pictures of the sizes the program draws and some awkward ones.
std::vector<Picture> TestPictures() {
  std::mt19937 random(7);
  std::vector<Picture> pictures;
  for (const auto& [w, h] : {std::pair{kScreenWidth, kScreenHeight}, {900, 80}, {41, 41}, {1, 1}, {37, 300}}) {
    pictures.push_back(RandomPicture(random, w, h));
  }
  pictures.push_back(Picture{5, 5, {}});  // pixels short: draws nothing
  return pictures;
}

// One step of a scene: a colour change or a drawing call.
struct Action {
  enum class Kind { Colour, Rect, Line, Oval, Picture, Text };
  explicit Action(Kind k, int a0 = 0, int b0 = 0, int c0 = 0, int d0 = 0) : kind(k), a(a0), b(b0), c(c0), d(d0) {}
  Kind kind;
  int a, b, c, d;
  bool lastPixel = false;
  std::size_t picture = 0;
  std::string text;
};

class SceneMaker {
 public:
  explicit SceneMaker(unsigned seed) : random_(seed) {}

  // Mostly on or near the screen, now and then anywhere an int reaches.
  int Coordinate(int limit) {
    switch (Pick(20)) {
      case 0: return Pick(2) == 0 ? INT_MIN + Pick(100) : INT_MAX - Pick(100);
      case 1: return Between(-100000, 100000);
      default: return Between(-60, limit + 60);
    }
  }
  int Size(int limit) { return Pick(25) == 0 ? Between(-5, INT_MAX) : Between(-2, limit / 3); }

  std::string Text() {
    std::string text;
    const int length = Pick(10) == 0 ? Between(150, 400) : Between(0, 30);
    for (int i = 0; i < length; ++i) text += static_cast<char>(Pick(10) == 0 ? Pick(256) : Between(32, 127));
    return text;
  }

  Action Make(std::size_t pictureCount) {
    Action action{static_cast<Action::Kind>(Pick(6))};
    switch (action.kind) {
      case Action::Kind::Colour:
        action.a = Between(-10, 265), action.b = Between(0, 255), action.c = Between(0, 255);
        break;
      case Action::Kind::Rect:
      case Action::Kind::Oval:
        action.a = Coordinate(kScreenWidth), action.b = Coordinate(kScreenHeight);
        action.c = Size(kScreenWidth), action.d = Size(kScreenHeight);
        break;
      case Action::Kind::Line:
        action.a = Coordinate(kScreenWidth), action.b = Coordinate(kScreenHeight);
        action.c = Coordinate(kScreenWidth), action.d = Coordinate(kScreenHeight);
        action.lastPixel = Pick(2) == 0;
        break;
      case Action::Kind::Picture:
        action.a = Coordinate(kScreenWidth), action.b = Coordinate(kScreenHeight);
        action.picture = static_cast<std::size_t>(Pick(static_cast<int>(pictureCount)));
        break;
      case Action::Kind::Text:
        action.a = Coordinate(kScreenWidth), action.b = Coordinate(kScreenHeight);
        action.text = Text();
        break;
    }
    return action;
  }

  // Begins with a colour, so that a scene played again draws the same; the
  // changes may take that away, and then the colour left by the frame before
  // counts.
  std::vector<Action> Scene(int length, std::size_t pictureCount) {
    std::vector<Action> scene{Action(Action::Kind::Colour, Between(0, 255), Between(0, 255), Between(0, 255))};
    for (int i = 0; i < length; ++i) scene.push_back(Make(pictureCount));
    return scene;
  }

  // Changes `count` steps of the scene: replaced, nudged, inserted or removed.
  void Change(std::vector<Action>& scene, int count, std::size_t pictureCount) {
    for (int i = 0; i < count; ++i) {
      const auto at = static_cast<std::size_t>(Pick(static_cast<int>(scene.size()) + 1));
      switch (Pick(4)) {
        case 0:
          scene.insert(scene.begin() + static_cast<std::ptrdiff_t>(at), Make(pictureCount));
          break;
        case 1:
          if (at < scene.size()) scene.erase(scene.begin() + static_cast<std::ptrdiff_t>(at));
          break;
        case 2:
          if (at < scene.size()) scene[at] = Make(pictureCount);
          break;
        default:
          if (at < scene.size()) {
            scene[at].a += Between(-3, 3);
            scene[at].b += Between(-3, 3);
          }
          break;
      }
    }
  }

  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

 private:
  std::mt19937 random_;
};

// Takes one step on anything with the drawing calls; texts' ends go to `ends`.
template <typename Target>
void Apply(Target& target, const Action& s, const std::vector<Picture>& pictures, std::vector<int>& ends) {
  switch (s.kind) {
    case Action::Kind::Colour: target.SetColor(s.a, s.b, s.c); break;
    case Action::Kind::Rect: target.DrawRect(s.a, s.b, s.c, s.d); break;
    case Action::Kind::Line: target.DrawLine(s.a, s.b, s.c, s.d, s.lastPixel); break;
    case Action::Kind::Oval: target.DrawOval(s.a, s.b, s.c, s.d); break;
    case Action::Kind::Picture: target.DrawPicture(pictures[s.picture], s.a, s.b); break;
    case Action::Kind::Text: ends.push_back(target.DrawText(s.text, s.a, s.b)); break;
  }
}

// Plays a scene as one frame from its Cls; returns the texts' ends.
template <typename Target>
std::vector<int> Play(Target& target, const std::vector<Action>& scene, const std::vector<Picture>& pictures) {
  std::vector<int> ends;
  target.Cls();
  for (const Action& s : scene) Apply(target, s, pictures, ends);
  return ends;
}

// Copies the reported rectangles of the canvas into what the screen shows.
void CopyChanged(const Canvas& canvas, std::span<const Rect> changed, Pixels& shown) {
  for (const Rect& r : changed) {
    ASSERT_TRUE(r.x >= 0 && r.y >= 0 && r.w > 0 && r.h > 0 && r.x + r.w <= kScreenWidth && r.y + r.h <= kScreenHeight);
    for (int row = r.y; row < r.y + r.h; ++row) {
      const std::size_t start = static_cast<std::size_t>(row) * kScreenWidth + static_cast<std::size_t>(r.x);
      std::copy_n(canvas.Data() + start, r.w, shown.begin() + static_cast<std::ptrdiff_t>(start));
    }
  }
}

long long ChangedArea(std::span<const Rect> changed) {
  long long area = 0;
  for (const Rect& r : changed) area += static_cast<long long>(r.w) * r.h;
  return area;
}

struct SequenceCase {
  const char* name;
  unsigned seed;
  int sceneLength;
  int frames;
  int changesPerFrame;  // 0: every frame the same
  friend void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }
};

class RecordedSequence : public ::testing::TestWithParam<SequenceCase> {};

// Each frame is made through the recorder and through a bare canvas; the
// screen, updated only where the recorder says, must equal the bare frame.
TEST_P(RecordedSequence, ShownFramesEqualFramesDrawnWhole) {
  const SequenceCase& param = GetParam();
  const std::vector<Picture> pictures = TestPictures();
  SceneMaker maker(param.seed);
  std::vector<Action> scene = maker.Scene(param.sceneLength, pictures.size());

  Canvas recorded;
  FrameRecorder recorder(recorded);
  recorder.SetRecording(true);
  Canvas whole;
  Pixels shown(std::size_t{kScreenWidth} * kScreenHeight, 0x123456);

  for (int frame = 0; frame < param.frames; ++frame) {
    if (frame > 0) maker.Change(scene, param.changesPerFrame, pictures.size());
    const std::vector<int> recordedEnds = Play(recorder, scene, pictures);
    const std::span<const Rect> changed = recorder.EndFrame();
    const std::vector<int> wholeEnds = Play(whole, scene, pictures);
    ASSERT_EQ(recordedEnds, wholeEnds) << "frame " << frame;
    ASSERT_EQ(recorded.Color(), whole.Color()) << "frame " << frame;
    if (frame == 0) {
      ASSERT_EQ(ChangedArea(changed), static_cast<long long>(kScreenWidth) * kScreenHeight) << "first frame whole";
    }
    if (frame > 0 && param.changesPerFrame == 0) {
      ASSERT_TRUE(changed.empty()) << "frame " << frame;
    }
    CopyChanged(recorded, changed, shown);
    ASSERT_TRUE(shown == PixelsOf(whole)) << "frame " << frame;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, RecordedSequence,
    ::testing::Values(SequenceCase{"NothingChanges", 1, 40, 4, 0}, SequenceCase{"OneStepChanges", 2, 40, 12, 1},
                      SequenceCase{"FewStepsChange", 3, 80, 12, 3}, SequenceCase{"MuchChanges", 4, 60, 8, 30},
                      SequenceCase{"LongScene", 5, 400, 6, 2}, SequenceCase{"ShortScene", 6, 3, 20, 1},
                      SequenceCase{"GrowsAndShrinks", 7, 1, 30, 4}),
    [](const ::testing::TestParamInfo<SequenceCase>& info) { return std::string(info.param.name); });

// With the canvas clipped, every primitive writes inside the clip exactly
// what it writes unclipped, and nothing outside it.
TEST(CanvasClip, EveryPrimitiveWritesExactlyItsPixelsInsideTheClip) {
  const std::vector<Picture> pictures = TestPictures();
  SceneMaker maker(11);
  const auto background = [](Canvas& canvas) {
    canvas.SetColor(1, 2, 3);
    canvas.DrawRect(0, 0, kScreenWidth, kScreenHeight);
  };
  // Made once: fresh screens for every trial would cost more than the trials.
  Canvas untouched, free, clipped, expected;
  background(untouched);
  for (int trial = 0; trial < 240; ++trial) {
    Action action = maker.Make(pictures.size());
    if (action.kind == Action::Kind::Colour) action.kind = Action::Kind::Rect;
    const bool cls = trial % 12 == 0;
    const Rect clip{maker.Between(-50, kScreenWidth), maker.Between(-50, kScreenHeight),
                    maker.Between(0, kScreenWidth / 2), maker.Between(0, kScreenHeight / 2)};
    const auto draw = [&](Canvas& canvas) {
      std::vector<int> ends;
      canvas.SetColor(200, 100, 50);
      if (cls) {
        canvas.Cls();
      } else {
        Apply(canvas, action, pictures, ends);
      }
    };
    free = untouched;
    clipped = untouched;
    draw(free);
    clipped.SetClip(clip);
    draw(clipped);
    // The unclipped drawing inside the clip, the background outside it.
    const Rect in = clipped.Clip();
    expected = untouched;
    for (int y = in.y; y < in.y + in.h; ++y) {
      const std::size_t start = static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(in.x);
      std::copy_n(free.Data() + start, in.w, expected.Data() + start);
    }
    ASSERT_TRUE(PixelsOf(clipped) == PixelsOf(expected)) << "trial " << trial << " kind "
                                                         << static_cast<int>(action.kind);
  }
}

TEST(CanvasClip, IsCutToTheScreenAndEmptyWhenItMissesIt) {
  Canvas canvas;
  canvas.SetClip({-10, -20, 30, 40});
  EXPECT_EQ(canvas.Clip(), (Rect{0, 0, 20, 20}));
  canvas.SetClip({INT_MAX - 5, 0, 100, 100});
  EXPECT_EQ(canvas.Clip(), Rect{});
  canvas.DrawRect(0, 0, kScreenWidth, kScreenHeight);
  canvas.SetClip(kWholeScreen);
  EXPECT_EQ(canvas.Pixel(0, 0), 0u);
  canvas.SetClip({1000, 760, INT_MAX, INT_MAX});
  EXPECT_EQ(canvas.Clip(), (Rect{1000, 760, 24, 8}));
}

// A frame like the board's: a background, a few small things on it.
std::vector<Action> SmallScene() {
  // The colour left in effect by the frame before is set again first, as the
  // board's frames find it.
  std::vector<Action> scene;
  scene.push_back(Action(Action::Kind::Colour, 250, 250, 250));
  scene.push_back(Action(Action::Kind::Picture, 0, 0));
  for (int i = 0; i < 10; ++i) {
    scene.push_back(Action(Action::Kind::Colour, 150, 0, 0));
    scene.push_back(Action(Action::Kind::Rect, 50 + 90 * i, 100, 41, 41));
    scene.push_back(Action(Action::Kind::Colour, 250, 250, 250));
    scene.push_back(Action(Action::Kind::Oval, 60 + 90 * i, 110, 8, 8));
  }
  Action text(Action::Kind::Text, 10, 10);
  text.text = "A.I. Output = ''";
  scene.push_back(text);
  return scene;
}

TEST(FrameRecorder, DamageIsWholeFirstEmptyWhenNothingChangesAndSmallForOneThing) {
  const std::vector<Picture> pictures = TestPictures();
  Canvas canvas;
  FrameRecorder recorder(canvas);
  recorder.SetRecording(true);
  std::vector<Action> scene = SmallScene();

  static_cast<void>(Play(recorder, scene, pictures));
  std::span<const Rect> changed = recorder.EndFrame();
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0], kWholeScreen);

  static_cast<void>(Play(recorder, scene, pictures));
  EXPECT_TRUE(recorder.EndFrame().empty());

  scene[5].c = 9;  // one oval a pixel wider
  static_cast<void>(Play(recorder, scene, pictures));
  changed = recorder.EndFrame();
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0], (Rect{60, 110, 9, 8}));

  scene.back().text = "A.I. Output = 'Hold'";  // longer text
  static_cast<void>(Play(recorder, scene, pictures));
  changed = recorder.EndFrame();
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0], (Rect{10, 10, 8 * 20, 16}));

  // Nothing drawn at all since the frame before: nothing changed either.
  EXPECT_TRUE(recorder.EndFrame().empty());
  // The screen lost the frame: everything again.
  recorder.ForgetShown();
  changed = recorder.EndFrame();
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0], kWholeScreen);
}

// A display that opens black: the first frame is drawn and sent only where it
// differs from black, even on a canvas that holds an older frame or was
// handed out, and the screen then shows the frame drawn whole.
TEST(FrameRecorder, AfterABlankDisplayTheFirstFrameSendsOnlyWhatIsNotBlack) {
  const std::vector<Picture> pictures = TestPictures();
  std::vector<Action> scene = SmallScene();
  scene.erase(scene.begin() + 1);  // no background picture: most of the frame is black
  Canvas expected;
  static_cast<void>(Play(expected, scene, pictures));
  for (const bool handedOut : {false, true}) {
    SCOPED_TRACE(handedOut ? "canvas handed out" : "canvas with an older frame");
    Canvas canvas;
    FrameRecorder recorder(canvas);
    recorder.SetRecording(true);
    static_cast<void>(Play(recorder, SmallScene(), pictures));
    static_cast<void>(recorder.EndFrame());
    if (handedOut) recorder.HandOut().DrawRect(0, 0, 1024, 768);
    recorder.ShowingBlank();
    Pixels shown(std::size_t{kScreenWidth} * kScreenHeight, 0u);
    static_cast<void>(Play(recorder, scene, pictures));
    const std::span<const Rect> changed = recorder.EndFrame();
    EXPECT_GT(ChangedArea(changed), 0);
    EXPECT_LT(ChangedArea(changed), kScreenWidth * kScreenHeight / 10);
    CopyChanged(canvas, changed, shown);
    EXPECT_TRUE(shown == PixelsOf(expected));
    EXPECT_TRUE(PixelsOf(canvas) == PixelsOf(expected));
  }
}

// A frame that follows the shown one call for call is compared as it is drawn:
// calls that write nothing do not end the repetition, and a frame that stops
// short of the shown one, or goes on past it, changes just the calls it lacks
// or adds; the pixels then equal a whole redraw.
TEST(FrameRecorder, AFrameThatRepeatsTheShownOneChangesOnlyWhereItEndsDifferently) {
  const std::vector<Picture> pictures = TestPictures();
  const std::vector<Action> scene = SmallScene();
  const Rect lastText{10, 10, 8 * 16, 16};
  const Rect lastOval{60 + 90 * 9, 110, 8, 8};
  std::vector<Action> withBlanks = scene;
  withBlanks.insert(withBlanks.begin() + 3, Action(Action::Kind::Rect, 5, 5, 0, 10));      // empty
  withBlanks.insert(withBlanks.begin() + 8, Action(Action::Kind::Oval, -50, -50, 10, 10));  // off screen
  withBlanks.push_back(Action(Action::Kind::Line, 2000, 10, 3000, 10));                     // off screen
  const std::vector<Action> shorter(scene.begin(), scene.end() - 1);
  std::vector<Action> longer = scene;
  longer.push_back(Action(Action::Kind::Rect, 300, 300, 4, 4));
  std::vector<Action> lastTwoDropped(scene.begin(), scene.end() - 2);

  struct Case {
    const char* name;
    const std::vector<Action>& frame;
    std::vector<Rect> changed;
  };
  const std::vector<Case> cases = {
      {"the same calls, with some that write nothing", withBlanks, {}},
      {"the last call left out", shorter, {lastText}},
      {"one call more at the end", longer, {Rect{300, 300, 4, 4}}},
      {"two calls fewer", lastTwoDropped, {lastOval, lastText}},
  };
  for (const Case& c : cases) {
    Canvas canvas;
    FrameRecorder recorder(canvas);
    recorder.SetRecording(true);
    static_cast<void>(Play(recorder, scene, pictures));
    static_cast<void>(recorder.EndFrame());
    static_cast<void>(Play(recorder, c.frame, pictures));
    const std::span<const Rect> changed = recorder.EndFrame();
    EXPECT_EQ(std::vector<Rect>(changed.begin(), changed.end()), c.changed) << c.name;
    Canvas expected;
    static_cast<void>(Play(expected, c.frame, pictures));
    EXPECT_TRUE(PixelsOf(canvas) == PixelsOf(expected)) << c.name;
  }
}

// A text is taken as the shown frame's when it is that frame's visible glyphs
// from the first one's place; it must then end where the canvas would end it.
// Texts that only look alike must still count as changed.
TEST(FrameRecorder, ATextDrawnAsTheShownGlyphsRepeatsThemAndEndsAsTheCanvasDoes) {
  struct Case {
    const char* name;
    std::string shown;
    int x, y;
    std::string next;
    int nextX, nextY;
    bool changes;
  };
  const std::vector<Case> cases = {
      {"the same text", "HELLO", 10, 10, "HELLO", 10, 10, false},
      {"bytes without glyphs left out", "\x01HE\x80LL\xffO", 10, 10, "HELLO", 10, 10, false},
      {"its first glyph off the left edge", "ABC", -8, 5, "BC", 0, 5, false},
      {"its first glyph partly off the left edge", "ABC", -3, 5, "ABC", -3, 5, false},
      {"cut by the right edge", std::string(200, 'x'), 0, 0, std::string(128, 'x'), 0, 0, false},
      {"the most glyphs that show", std::string(140, 'y'), -4, 0, std::string(129, 'y'), -4, 0, false},
      {"partly below the bottom", "HELLO", 10, kScreenHeight - 3, "HELLO", 10, kScreenHeight - 3, false},
      {"one row lower", "HELLO", 10, 10, "HELLO", 10, 11, true},
      {"one pixel on", "HELLO", 10, 10, "HELLO", 11, 10, true},
      {"one glyph fewer", "HELLO", 10, 10, "HELL", 10, 10, true},
      {"one glyph more", "HELLO", 10, 10, "HELLO!", 10, 10, true},
      {"the glyphs with one without", "HELLO", 10, 10, "HEL\x01LO", 10, 10, false},
  };
  for (const Case& c : cases) {
    Action shown(Action::Kind::Text, c.x, c.y);
    shown.text = c.shown;
    Action next(Action::Kind::Text, c.nextX, c.nextY);
    next.text = c.next;
    const std::vector<Action> first{Action(Action::Kind::Colour, 200, 100, 50), shown};
    const std::vector<Action> second{Action(Action::Kind::Colour, 200, 100, 50), next};
    Canvas canvas;
    FrameRecorder recorder(canvas);
    recorder.SetRecording(true);
    static_cast<void>(Play(recorder, first, {}));
    static_cast<void>(recorder.EndFrame());
    const std::vector<int> ends = Play(recorder, second, {});
    const std::span<const Rect> changed = recorder.EndFrame();
    Canvas expected;
    EXPECT_EQ(ends, Play(expected, second, {})) << c.name;
    EXPECT_EQ(!changed.empty(), c.changes) << c.name;
    EXPECT_TRUE(PixelsOf(canvas) == PixelsOf(expected)) << c.name;
  }
}

// What cannot be reasoned about counts as the whole screen: drawing before
// any Cls, a canvas handed out mid-frame, recording turned on or off.
TEST(FrameRecorder, FramesItCannotFollowAreWhole) {
  const std::vector<Picture> pictures = TestPictures();
  Canvas canvas;
  FrameRecorder recorder(canvas);
  recorder.SetRecording(true);
  const std::vector<Action> scene = SmallScene();
  const auto settled = [&] {
    static_cast<void>(Play(recorder, scene, pictures));
    static_cast<void>(recorder.EndFrame());
    static_cast<void>(Play(recorder, scene, pictures));
    return recorder.EndFrame().empty();
  };
  const auto isWhole = [](std::span<const Rect> changed) { return changed.size() == 1 && changed[0] == kWholeScreen; };

  ASSERT_TRUE(settled());
  recorder.DrawRect(0, 0, 1, 1);  // no Cls in this frame
  EXPECT_TRUE(isWhole(recorder.EndFrame()));
  EXPECT_EQ(canvas.Pixel(0, 0), 0xFAFAFAu);

  ASSERT_TRUE(settled());
  static_cast<void>(Play(recorder, scene, pictures));
  Canvas& handed = recorder.HandOut();
  EXPECT_EQ(handed.Pixel(51, 101), 0x960000u) << "the pending frame is drawn before it is handed out";
  handed.DrawRect(500, 500, 1, 1);
  EXPECT_TRUE(isWhole(recorder.EndFrame()));
  // The canvas no longer matches any record: the next frame is whole too.
  static_cast<void>(Play(recorder, scene, pictures));
  EXPECT_TRUE(isWhole(recorder.EndFrame()));
  Canvas expected;
  static_cast<void>(Play(expected, scene, pictures));
  EXPECT_TRUE(PixelsOf(canvas) == PixelsOf(expected));

  ASSERT_TRUE(settled());
  recorder.SetRecording(true);
  static_cast<void>(Play(recorder, scene, pictures));
  EXPECT_TRUE(isWhole(recorder.EndFrame()));
}

// A frame of more calls than a record keeps is drawn straight from there on,
// pixel for pixel the same, and shown whole.
TEST(FrameRecorder, AFrameOfTooManyCallsGoesOnStraightAndIsShownWhole) {
  Canvas canvas;
  FrameRecorder recorder(canvas);
  recorder.SetRecording(true);
  Canvas whole;
  for (int frame = 0; frame < 3; ++frame) {
    for (Canvas* target : {&canvas, &whole}) target->SetColor(0, 0, 0);
    recorder.Cls();
    whole.Cls();
    const int calls = frame == 1 ? static_cast<int>(FrameRecord::kMaxCalls) + 100 : 50;
    for (int i = 0; i < calls; ++i) {
      recorder.SetColor(i, frame, 7);
      whole.SetColor(i, frame, 7);
      recorder.DrawRect(i % kScreenWidth, i / kScreenWidth, 2, 2);
      whole.DrawRect(i % kScreenWidth, i / kScreenWidth, 2, 2);
    }
    const std::span<const Rect> changed = recorder.EndFrame();
    EXPECT_TRUE(changed.size() == 1 && changed[0] == kWholeScreen) << "frame " << frame;
    EXPECT_TRUE(PixelsOf(canvas) == PixelsOf(whole)) << "frame " << frame;
  }
}

TEST(FrameRecorder, WithRecordingOffCallsDrawAtOnceAndEveryFrameIsWhole) {
  Canvas canvas;
  FrameRecorder recorder(canvas);
  recorder.Cls();
  recorder.SetColor(9, 8, 7);
  recorder.DrawRect(3, 4, 1, 1);
  EXPECT_EQ(canvas.Pixel(3, 4), 0x090807u);
  EXPECT_EQ(recorder.DrawText("ab\x01", -8, 0), 8);
  const std::span<const Rect> changed = recorder.EndFrame();
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0], kWholeScreen);

  // A frame left pending when recording stops is drawn then.
  recorder.SetRecording(true);
  recorder.Cls();
  recorder.DrawRect(5, 5, 1, 1);
  EXPECT_EQ(canvas.Pixel(5, 5), 0u);
  recorder.SetRecording(false);
  EXPECT_EQ(canvas.Pixel(5, 5), 0x090807u);
  EXPECT_EQ(canvas.Pixel(3, 4), 0u);
}

// Text keeps only what can reach the screen: a huge text far off to the left
// is recorded as the few glyphs that show.
TEST(FrameRecord, TextKeepsOnlyVisibleGlyphsAndReturnsWhatDrawTextReturns) {
  struct Case {
    std::string text;
    int x, y;
    std::uint32_t visible;
  };
  const std::vector<Case> cases = {
      {std::string(100000, 'x'), -7996, 0, 129},
      {"abc", -9, 0, 2},
      {"abc", -8, 0, 2},
      {"abc", -7, 0, 3},
      {"abc", 1020, 5, 1},
      {"abc", 10, -16, 0},
      {"abc", 10, -15, 3},
      {"abc", 10, kScreenHeight, 0},
      {"a\xff\x01" "b", 0, 0, 2},
      {std::string(300, 'y'), INT_MIN, 0, 0},
      {std::string(128, 'z'), 0, 0, 128},  // wholly on screen, to the last column
      {std::string(129, 'z'), 0, 0, 128},
      {std::string(127, 'z'), 9, 0, 127},  // the last glyph cut by the right edge
      {std::string(126, 'z'), 9, 0, 126},
      {"", 10, 10, 0},
      {"abc", 0, kScreenHeight - 1, 3},
  };
  for (const Case& c : cases) {
    FrameRecord record;
    Canvas canvas;
    VisibleGlyphs glyphs;
    int end = 0;
    const DrawCall call = TextCall(Rgb{1, 2, 3}, c.text, c.x, c.y, glyphs, end);
    record.Add(call, glyphs.View());
    canvas.SetColor(1, 2, 3);
    EXPECT_EQ(end, canvas.DrawText(c.text, c.x, c.y)) << c.x << "," << c.y;
    const std::uint32_t kept = record.Size() == 0 ? 0 : record.Call(0).glyphCount;
    EXPECT_EQ(kept, c.visible) << c.x << "," << c.y;
    Canvas replayed;
    record.Replay(replayed);
    EXPECT_TRUE(PixelsOf(replayed) == PixelsOf(canvas)) << c.x << "," << c.y;
  }
}

}  // namespace
}  // namespace tug
