#include "board_scene.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "board.hpp"
#include "command_list.hpp"
#include "model.hpp"
#include "order_line.hpp"
#include "platform.hpp"
#include "program.hpp"

namespace tug::bench {
namespace {

constexpr int kRollsBeforeScene = 4;
constexpr std::size_t kOtherMemoryBytes = std::size_t{64} << 20;

}  // namespace

std::filesystem::path SourceDir() { return TUGDICE_SOURCE_DIR; }

void SetUpTitleScene() {
  UseBackend(nullptr);
  RestoreProgramStartValues();
  InDirectory(SourceDir(), [] {
    backgroundPicture = LoadPicture(".\\art\\blank.PNG");
    trackPicture = LoadPicture(".\\art\\draw.PNG");
    markerPicture = LoadPicture(".\\art\\arrow.PNG");
  });
}

void SetUpBoardScene() {
  SetUpTitleScene();
  InDirectory(SourceDir(), [] { ReadCommandList(); });
  RollDice();
  for (int roll = 0; roll < kRollsBeforeScene; ++roll) RollOnce();
  // Slider 5 locked left and slider 2 locked right, as the minus and plus
  // zones would leave them: the order line then holds two commands.
  sliders[4].value = kLeftEnd;
  sliders[1].value = kRightEnd;
  ComposeBoardFrame();
}

// The steps of a board frame, in the board loop's order: the discarded draw
// reads the pointer, the buttons find the left button up and do nothing.
void ComposeBoardFrame() {
  Cls();
  static_cast<void>(RandomInt(MouseX(), MouseY()));
  DrawBoard();
  AdjustSliders();
  DrawCommandLabels();
  BuildOrderLine();
  DrawOrderLine();
}

void ColdCaches() {
  static std::vector<std::uint64_t> other(kOtherMemoryBytes / sizeof(std::uint64_t));
  constexpr std::size_t kPerLine = 64 / sizeof(std::uint64_t);
  for (std::size_t i = 0; i < other.size(); i += kPerLine) other[i] += 1;  // one write per cache line
  benchmark::DoNotOptimize(other.data());
  benchmark::ClobberMemory();
}

void ComposeTitleFrame() {
  Cls();
  static_cast<void>(RandomInt(MouseX(), MouseY()));
  static_cast<void>(RandomInt(1, 1000));
  DrawTitleLines();
}

}  // namespace tug::bench
