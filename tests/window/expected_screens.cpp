/*
 * Draws the frames that the program should show and recognises dice and markers in screenshots by
 * the pixels which that same drawing code writes. The constructor loads the pictures and commands
 * and records a footprint of each die face and of the marker; reading a board depends on these.
 * Drawing a board or building an order line first copies the wanted state into the program's
 * globals, so even the const methods change state shared by the whole process.
 */
#include "expected_screens.hpp"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>

#include "board.hpp"
#include "board_layout.hpp"
#include "order_line.hpp"
#include "platform.hpp"
#include "program.hpp"
#include "program_process.hpp"

namespace tug::testing {
namespace {

using namespace board_layout;

// The colour that the die drawing leaves in effect: every board frame after
// the first draws its pictures and texts in it.
constexpr Rgb kBoardColour{250, 250, 250};

// Makes a folder the working directory for as long as it lives.
class InFolder {
 public:
  // The old folder is saved before the change. The working directory belongs to the whole process,
  // so relative paths used anywhere meanwhile resolve in `folder`.
  explicit InFolder(const std::filesystem::path& folder) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~InFolder() { std::filesystem::current_path(previous_); }
  // A copy would set the working directory back a second time, at the end of its own life.
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  std::filesystem::path previous_;
};

void SetBoardColour() { SetColor(kBoardColour.r, kBoardColour.g, kBoardColour.b); }

// The pixels that `draw` writes into a w x h box: drawn once over black and
// once over another colour, a pixel is the drawing's where both agree.
Footprint FootprintOf(const std::function<void(int x, int y)>& draw, int width, int height) {
  constexpr int kAt = 100;
  std::array<Canvas, 2> layers;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    Cls();
    SetColor(1, 2, 3);
    // Pixels that `draw` leaves alone hold 000000 in the first layer and 010203 in the second, so
    // they differ and drop out, while a black pixel that it does draw is kept.
    if (i == 1) DrawRect(0, 0, kScreenWidth, kScreenHeight);
    // Must follow the fill, whose colour would otherwise still be in effect for `draw`.
    SetBoardColour();
    draw(kAt, kAt);
    layers[i] = TheCanvas();
  }
  Footprint footprint;
  for (int dy = 0; dy < height; ++dy) {
    for (int dx = 0; dx < width; ++dx) {
      const std::uint32_t pixel = layers[0].Pixel(kAt + dx, kAt + dy);
      if (pixel == layers[1].Pixel(kAt + dx, kAt + dy)) footprint.dots.push_back({dx, dy, pixel});
    }
  }
  return footprint;
}

std::string Joined(const auto& values) {
  std::string text;
  for (const int value : values) {
    if (!text.empty()) text += ' ';
    text += std::to_string(value);
  }
  return text;
}

}  // namespace

std::string Describe(const BoardState& state) {
  return "sliders " + Joined(state.values) + ", dice " + Joined(state.dice) + ", markers at x " +
         Joined(state.markerX);
}

ScreenDifference CompareEach(const Screenshot& shot,
                             const std::function<std::optional<std::uint32_t>(int x, int y)>& expected) {
  ScreenDifference difference;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const std::optional<std::uint32_t> want = expected(x, y);
      if (!want || shot.At(x, y) == *want) continue;
      // Every difference is counted but only the first is put into words: the leftmost one in the
      // topmost differing row.
      if (difference.count++ == 0) {
        char text[96];
        std::snprintf(text, sizeof text, "(%d, %d) shows %06X, expected %06X", x, y, shot.At(x, y), *want);
        difference.first = text;
      }
    }
  }
  return difference;
}

ScreenDifference Compare(const Screenshot& shot, const Canvas& frame) {
  // A screenshot of another size counts as one difference and no pixel is compared, since the
  // frame has no counterpart for each of them.
  if (shot.width != kScreenWidth || shot.height != kScreenHeight) {
    return {1, "the screen is " + std::to_string(shot.width) + " x " + std::to_string(shot.height)};
  }
  return CompareEach(shot, [&](int x, int y) { return std::optional(frame.Pixel(x, y)); });
}

std::optional<Canvas> TitleFrame(const std::filesystem::path& workDir, std::string& why) {
  TempFolder files;
  const std::filesystem::path script = files.Path() / "title.script";
  const std::filesystem::path png = files.Path() / "title.png";
  // The temporary stream closes at the end of this statement, so the script is complete on disk
  // before the replay starts.
  std::ofstream(script) << "frames 1\n";
  auto replay = ProgramProcess::Start({{TUGDICE_REPLAY_PATH, script.string(), "--png", png.string()}, workDir, {}, {}},
                                      why);
  if (replay == nullptr) return std::nullopt;
  const auto ending = replay->WaitForEnd(std::chrono::seconds(60));
  // Read only after the wait, so that a replay that ended normally has finished writing its
  // picture.
  const std::string bytes = ReadWholeFile(png);
  const auto picture = DecodePng(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  // The size check also protects the copy below, which writes one canvas pixel for each pixel of
  // the picture.
  if (!ending || !ending->exited || ending->status != 0 || !picture || picture->width != kScreenWidth ||
      picture->height != kScreenHeight) {
    why = "tugdice-replay drew no title frame: " + replay->Err();
    return std::nullopt;
  }
  Canvas frame;
  // Drops the alpha byte: FFFAFAFA becomes FAFAFA, the form in which frames are compared.
  for (std::size_t i = 0; i < picture->argb.size(); ++i) frame.Data()[i] = picture->argb[i] & 0xFFFFFFu;
  return frame;
}

// A dot that falls off the screenshot is a mismatch. An empty footprint matches nowhere; without
// that rule it would match at every position.
bool Footprint::Matches(const Screenshot& shot, int x, int y) const {
  for (const Dot& dot : dots) {
    const int px = x + dot.dx, py = y + dot.dy;
    if (px < 0 || py < 0 || px >= shot.width || py >= shot.height) return false;
    if (shot.At(px, py) != dot.rgb) return false;
  }
  return !dots.empty();
}

ExpectedScreens::ExpectedScreens(const std::filesystem::path& workDir) {
  // Comes first so that the sliders copied into startSliders_ below hold the start positions and
  // not what earlier drawing left in the globals.
  RestoreProgramStartValues();
  {
    // The picture names are relative, so loading needs this folder; the block ends before the
    // drawing, and the old folder is back by then.
    InFolder inWorkDir(workDir);
    background_ = LoadPicture(".\\art\\blank.PNG");
    track_ = LoadPicture(".\\art\\draw.PNG");
    marker_ = LoadPicture(".\\art\\arrow.PNG");
    ReadCommandList();
  }
  commands_ = commandList;
  startSliders_ = sliders;
  for (int face = 1; face <= 6; ++face) {
    dieFaces_[static_cast<std::size_t>(face - 1)] =
        FootprintOf([face](int x, int y) { DrawDie(x, y, face); }, kDieSide, kDieSide);
  }
  // Without a marker picture the footprint stays empty and the width 0; Read checks for this
  // before it looks for markers.
  if (marker_) {
    markerWidth_ = marker_->width;
    markerFootprint_ = FootprintOf([this](int x, int y) { DrawPicture(&*marker_, x, y); }, marker_->width,
                                   marker_->height);
  }
}

// Overwrites the program's globals although it is const. The sliders are reset to their start copy
// first, so only their values differ from the start.
void ExpectedScreens::PutInPlace(const BoardState& state) const {
  backgroundPicture = background_;
  trackPicture = track_;
  markerPicture = marker_;
  commandList = commands_;
  sliders = startSliders_;
  for (std::size_t k = 0; k < sliders.size(); ++k) sliders[k].value = state.values[k];
  for (std::size_t k = 0; k < dice.size(); ++k) dice[k] = state.dice[k];
}

Canvas ExpectedScreens::Board(const BoardState& state) const {
  PutInPlace(state);
  SetBoardColour();
  Cls();
  DrawBoard();
  DrawCommandLabels();
  // The text is built from the slider values put in place above and has to be built before it is
  // drawn.
  BuildOrderLine();
  DrawOrderLine();
  return TheCanvas();
}

std::string ExpectedScreens::OrderLine(const std::array<int, kSliderCount>& values) const {
  // The dice stay 0 here and go into the globals as such, so a later drawing must put its own
  // state in place, as Board does.
  BoardState state;
  state.values = values;
  PutInPlace(state);
  BuildOrderLine();
  return OrderLineText();
}

const std::string& ExpectedScreens::Command(int slider, int end) const {
  // The list runs from the top slider down, two commands to a slider. With five sliders, the right
  // end of slider 0 is 2 * 4 + 1 = 9 and the left end of slider 4 is 0.
  return commands_[static_cast<std::size_t>(2 * (kSliderCount - 1 - slider) + end)];
}

int ExpectedScreens::MarkerX(int slider, int value) const {
  return startSliders_[static_cast<std::size_t>(slider)].markerX + kMarkerStep * value;
}

std::optional<int> ExpectedScreens::ReadDie(const Screenshot& shot, int die) const {
  // Two dice to a row, left one first: die 3 is in row 1 on the right.
  const int row = die / 2;
  const int x = die % 2 == 0 ? kLeftDieX : kRightDieX;
  for (int face = 1; face <= 6; ++face) {
    if (dieFaces_[static_cast<std::size_t>(face - 1)].Matches(shot, x, DieY(row))) return face;
  }
  return std::nullopt;
}

// Searches the marker's whole row, pixel by pixel, so that a marker off its
// places shows as such.
std::optional<int> ExpectedScreens::FindMarker(const Screenshot& shot, int slider, std::string& why) const {
  const int y = startSliders_[static_cast<std::size_t>(slider)].markerY;
  std::vector<int> found;
  for (int x = 0; x + markerWidth_ <= shot.width; ++x) {
    if (markerFootprint_.Matches(shot, x, y)) found.push_back(x);
  }
  // No marker and several markers are both refused, as neither gives one position.
  if (found.size() != 1) {
    why = "slider " + std::to_string(slider + 1) + " shows " + std::to_string(found.size()) + " markers";
    return std::nullopt;
  }
  return found.front();
}

std::optional<BoardState> ExpectedScreens::Read(const Screenshot& shot, std::string& why) const {
  BoardState state;
  for (int die = 0; die < kDieCount; ++die) {
    const auto face = ReadDie(shot, die);
    if (!face) {
      why = "die " + std::to_string(die + 1) + " shows no face";
      return std::nullopt;
    }
    state.dice[static_cast<std::size_t>(die)] = *face;
  }
  for (int slider = 0; slider < kSliderCount; ++slider) {
    auto& value = state.values[static_cast<std::size_t>(slider)];
    auto& markerX = state.markerX[static_cast<std::size_t>(slider)];
    if (!marker_) {
      // Nothing shows where the markers stand; they are taken to be where
      // they start.
      value = kMiddle;
      markerX = -1;
      continue;
    }
    const auto x = FindMarker(shot, slider, why);
    if (!x) return std::nullopt;
    markerX = *x;
    // Measured from where the marker stands at value 0, so three steps to the right read as value
    // 3.
    const int offset = *x - MarkerX(slider, 0);
    value = offset / kMarkerStep;
    // The remainder has to be tested as well because division rounds towards zero: with a step
    // above 1, a marker one pixel left of value 0 would otherwise read as 0.
    if (offset % kMarkerStep != 0 || value < kLeftEnd || value > kRightEnd) {
      why = "marker " + std::to_string(slider + 1) + " at x " + std::to_string(*x) + " is off its places";
      return std::nullopt;
    }
  }
  return state;
}

}  // namespace tug::testing
