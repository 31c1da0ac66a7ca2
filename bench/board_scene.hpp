#pragma once
// The board screen as the benchmarks see it: the default art and commands,
// a model after some rolls with two sliders locked, and the program's own
// drawing of one frame.
#include <filesystem>

namespace tug::bench {

// The folder holding art/, the default pictures and commands.
std::filesystem::path SourceDir();

// Runs `work` with the working directory set to `dir`, then restores it.
template <typename Work>
void InDirectory(const std::filesystem::path& dir, Work&& work) {
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  work();
  std::filesystem::current_path(previous);
}

// Puts the program where the title screen finds it: fresh start values, the
// three default pictures loaded, the drawing colour still white.
void SetUpTitleScene();

// Puts the program in the board scene: fresh start values, the three default
// pictures and the default commands loaded, dice rolled, sliders moved and
// two of them locked, and one frame drawn so that the drawing colour is the
// one every later frame starts with.
void SetUpBoardScene();

// Writes 64 MB of other memory, more than any cache holds, so that what is
// measured next finds none of its own memory cached.
void ColdCaches();
// Cold frames spend most of their wall time in ColdCaches, outside the
// timing: they run a fixed count of frames to keep the run short.
inline constexpr int kColdFrames = 200;

// One board frame exactly as the board loop composes it, without the present
// and with no button held.
void ComposeBoardFrame();
// One title frame exactly as the title loop composes it, without the present.
void ComposeTitleFrame();

}  // namespace tug::bench
