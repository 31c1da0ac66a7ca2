#pragma once
// What the real program should show, drawn in this process by the program's
// own drawing code, and the reading of a board back from a screenshot: where
// each marker stands and which face each die shows.
#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "canvas.hpp"
#include "command_list.hpp"
#include "model.hpp"
#include "picture.hpp"
#include "x_display.hpp"

namespace tug::testing {

// A board as the screen shows it. Index 0 is slider 1, the bottom row.
struct BoardState {
  std::array<int, kSliderCount> values{};
  std::array<int, kDieCount> dice{};
  // The screen x of each marker's left edge as found, or -1 when the marker
  // picture is missing and the markers cannot be seen.
  std::array<int, kSliderCount> markerX{};
  friend bool operator==(const BoardState&, const BoardState&) = default;
};
std::string Describe(const BoardState& state);

// The first pixel, if any, at which a screenshot differs from a frame.
struct ScreenDifference {
  long count = 0;
  std::string first;
};
ScreenDifference Compare(const Screenshot& shot, const Canvas& frame);
// The same against the colour `expected` gives each pixel of the screenshot;
// a pixel for which it gives none is not compared.
ScreenDifference CompareEach(const Screenshot& shot,
                             const std::function<std::optional<std::uint32_t>(int x, int y)>& expected);

// Pixels a drawing writes, relative to where it is drawn, with their colours.
struct Footprint {
  struct Dot {
    int dx, dy;
    std::uint32_t rgb;
  };
  std::vector<Dot> dots;
  bool Matches(const Screenshot& shot, int x, int y) const;
};

// The title screen as the program draws it, from a run of the whole program
// on the virtual screen (tugdice-replay) in `workDir`; nothing if that run
// fails, and `why` says how.
std::optional<Canvas> TitleFrame(const std::filesystem::path& workDir, std::string& why);

class ExpectedScreens {
 public:
  // Loads the pictures and the command list from `workDir`/art, as the
  // program does at start-up and on leaving the title screen.
  explicit ExpectedScreens(const std::filesystem::path& workDir);

  // A board frame, from the second one on (the die drawing has left its
  // colour in effect for the pictures and texts).
  Canvas Board(const BoardState& state) const;
  // The text of the order line that a board with these slider values shows.
  std::string OrderLine(const std::array<int, kSliderCount>& values) const;
  // The command at the left (0) or right (1) end of slider `slider` (0 bottom).
  const std::string& Command(int slider, int end) const;

  // The board that a screenshot shows, if every die and every marker can be
  // recognised; `why` says what could not be.
  std::optional<BoardState> Read(const Screenshot& shot, std::string& why) const;
  // Where the marker of slider `slider` stands at value `value`.
  int MarkerX(int slider, int value) const;

 private:
  void PutInPlace(const BoardState& state) const;
  std::optional<int> FindMarker(const Screenshot& shot, int slider, std::string& why) const;
  std::optional<int> ReadDie(const Screenshot& shot, int die) const;

  std::optional<Picture> background_, track_, marker_;
  std::array<CommandText, kCommandCount> commands_;
  std::array<Slider, kSliderCount> startSliders_{};
  std::array<Footprint, 6> dieFaces_;  // faces 1 to 6
  Footprint markerFootprint_;
  int markerWidth_ = 0;
};

}  // namespace tug::testing
