// Any bytes as a replay script and a command list, run through the whole
// program on the virtual backend, with what must always hold checked after
// every presented frame and at the end.
//
// The input is read as a replay script (see replay.hpp), one step a line;
// lines that make no step are passed over instead of rejecting the whole
// script, so that mutations keep most of what they start from. Everything
// after a line "#list" (a comment to tugdice-replay, so every input is also a
// script the tool runs) is the command list file, byte for byte; without that
// line there is no command list file. Frames and waits are cut to a budget
// per run so that every run ends in a fraction of a second.
//
// Checked:
//  - every slider 0..14 and every die 1..6, after every frame;
//  - the commands are the lines of the list, and the order line is the one
//    that the locked sliders and the commands give, in every board frame;
//  - the random state has advanced by exactly the draws made: four generator
//    steps per title frame; between board frames two for the frame and twenty
//    per roll, at most one Roll and one Auto (up to 4998 rolls) per frame, and
//    the dice show the faces of the last roll; an end by Escape makes no draw
//    after the last frame;
//  - no board frame is presented once an Escape hit has been waiting since
//    before the frame before it (unless a focus change dropped it), and the
//    program ends only by Escape, with status 0.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "command_list.hpp"
#include "command_list_checks.hpp"
#include "model.hpp"
#include "order_line.hpp"
#include "private_folder.hpp"
#include "program.hpp"
#include "replay.hpp"

namespace {

using tug::fuzzing::Require;

constexpr std::string_view kListMarker = "#list\n";
// Frames that frames and wait steps may ask for in one run, all together.
constexpr std::int64_t kFrameBudget = 60;
constexpr std::int64_t kMillisecondsPerFrame = 1000 / 60 + 1;
// A run held in a wait for a button release ends after this much virtual
// time; each input query takes one microsecond of it.
constexpr tug::Ticks kGrace = 20 * tug::kTicksPerMillisecond;

// The most rolls one board frame can make: one Roll click and one Auto click.
constexpr int kMaxRollsPerFrame = 1 + 4998;
constexpr int kStepsPerDraw = 2;
constexpr int kStepsPerRoll = tug::kDieCount * kStepsPerDraw;
constexpr int kStepsPerTitleFrame = 2 * kStepsPerDraw;
constexpr int kStepsPerBoardFrame = kStepsPerDraw;

// The generator as its rules define it, in plain 64-bit arithmetic: the
// reference the program's own faster form is checked against.
std::int32_t NextState(std::int32_t state) {
  return static_cast<std::int32_t>(std::int64_t{state} * 48271 % 2147483647);
}

std::int32_t Advance(std::int32_t state, int steps) {
  for (int i = 0; i < steps; ++i) state = NextState(state);
  return state;
}

// The ten faces that a roll made from `state` shows.
std::array<std::int32_t, tug::kDieCount> FacesRolledFrom(std::int32_t state) {
  std::array<std::int32_t, tug::kDieCount> faces{};
  for (std::int32_t& face : faces) {
    state = NextState(state);
    const double hi = state & 0x1FFFFFFC;
    state = NextState(state);
    const double lo = state & 0x1FFFFFF8;
    const double unit = (hi + lo / 134217728.0) / 536870912.0;
    face = 1 + static_cast<std::int32_t>(unit * 6);
  }
  return faces;
}

struct Input {
  std::vector<tug::Step> steps;
  bool hasList = false;
  std::string_view list;
};

// The frames a step may make the program show, counted against the budget.
std::int64_t FrameCost(const tug::Step& step) {
  if (step.kind == tug::StepKind::Frames) return step.amount;
  if (step.kind == tug::StepKind::Wait) return step.amount / kMillisecondsPerFrame + 1;
  return 0;
}

Input ReadInput(std::string_view text) {
  Input input;
  if (const std::size_t marker = text.find(kListMarker);
      marker != std::string_view::npos && (marker == 0 || text[marker - 1] == '\n')) {
    input.hasList = true;
    input.list = text.substr(marker + kListMarker.size());
    text = text.substr(0, marker);
  }
  std::int64_t budget = kFrameBudget;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    const tug::ParsedScript line = tug::ParseScript(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
    for (const tug::Step& step : line.steps) {
      budget -= FrameCost(step);
      if (budget < 0) return input;
      input.steps.push_back(step);
    }
  }
  return input;
}

// The private folder in which the program runs: art/ with the default track
// and marker pictures and, when the input has one, the command list. The
// background is left out: decoding and drawing a whole screen of picture in
// every run would take most of the time and add nothing that the picture
// target does not cover; the program draws the board without it.
tug::fuzzing::PrivateFolder folder;

void PlaceListFile(const Input& input) {
  if (input.hasList) {
    folder.WriteList(input.list);
  } else {
    folder.RemoveList();
  }
}

// Follows the run from one presented frame to the next.
class Watcher {
 public:
  explicit Watcher(const Input& input) : input_(input) {}

  void OnPresent(const tug::VirtualBackend& backend) {
    RequireModelInRange();
    if (backend.RestedFrames() > restedSeen_) {
      FollowRestedFrame();
      return;
    }
    const bool escapeWaitedAFrame = escapePending_;
    const bool focusChanged = TakeInSteps(backend);
    if (tug::programPhase == tug::ProgramPhase::Title) {
      state_ = Advance(state_, kStepsPerTitleFrame);
      Require(tug::randomState == state_);
    } else {
      Require(tug::programPhase == tug::ProgramPhase::Board);
      Require(!(escapeWaitedAFrame && !focusChanged));
      RequireBoardFrameDraws();
      RequireCommandsAndOrderLine();
      onBoard_ = true;
    }
  }

  void AtEnd(const tug::ReplayResult& result) {
    RequireModelInRange();
    if (!result.programEnded) return;
    // The Escape hit that ended it may have come after the last frame.
    const bool escapeLater = std::any_of(input_.steps.begin() + static_cast<std::ptrdiff_t>(taken_), input_.steps.end(),
                                         [](const tug::Step& step) { return IsEscape(step); });
    Require((escapeSeen_ || escapeLater) && result.exitStatus == 0 && tug::programPhase == tug::ProgramPhase::Ended);
    // Escape ends the program before a frame makes a draw. Ended before any
    // board frame, the title was left in a frame that was never presented.
    if (!onBoard_) {
      state_ = Advance(state_, kStepsPerTitleFrame);
      dice_ = FacesRolledFrom(state_);
      state_ = Advance(state_, kStepsPerRoll);
    }
    Require(tug::randomState == state_);
    Require(std::equal(dice_.begin(), dice_.end(), tug::dice.begin()));
  }

 private:
  // A frame presented while the program rested is the last one again: no
  // input came and nothing was drawn. Its random draws are made in one jump
  // when the program wakes, so they are only counted here, and the next frame
  // the program makes is checked against them all.
  void FollowRestedFrame() {
    ++restedSeen_;
    const bool onTitle = tug::programPhase == tug::ProgramPhase::Title;
    state_ = Advance(state_, onTitle ? kStepsPerTitleFrame : kStepsPerBoardFrame);
  }

  static bool IsEscape(const tug::Step& step) {
    return step.kind == tug::StepKind::KeyHit && step.amount == tug::kKeyEscape;
  }

  static void RequireModelInRange() {
    for (const tug::Slider& slider : tug::sliders) Require(slider.value >= tug::kLeftEnd && slider.value <= tug::kRightEnd);
    for (const std::int32_t face : tug::dice) Require(face >= 1 && face <= 6);
  }

  // Follows the steps taken in since the last frame, in their order. True
  // when one of them changed the focus, which drops a waiting Escape hit.
  bool TakeInSteps(const tug::VirtualBackend& backend) {
    bool focusChanged = false;
    for (; taken_ < backend.StepsTakenIn(); ++taken_) {
      const tug::Step& step = input_.steps[taken_];
      if (IsEscape(step)) {
        escapePending_ = true;
        escapeSeen_ = true;
      }
      if (step.kind == tug::StepKind::Unfocus || step.kind == tug::StepKind::Focus) {
        escapePending_ = false;
        focusChanged = true;
      }
    }
    return focusChanged;
  }

  // Between two board frames: the frame's draw, then some rolls. The first
  // board frame also follows the title frame that was left (never presented)
  // and the roll of the change-over.
  void RequireBoardFrameDraws() {
    std::int32_t state = state_;
    if (!onBoard_) {
      state = Advance(state, kStepsPerTitleFrame);
      dice_ = FacesRolledFrom(state);
      state = Advance(state, kStepsPerRoll);
    }
    state = Advance(state, kStepsPerBoardFrame);
    int rolls = 0;
    std::int32_t lastRollFrom = state;
    while (state != tug::randomState) {
      Require(++rolls <= kMaxRollsPerFrame);
      lastRollFrom = state;
      state = Advance(state, kStepsPerRoll);
    }
    if (rolls > 0) dice_ = FacesRolledFrom(lastRollFrom);
    Require(std::equal(dice_.begin(), dice_.end(), tug::dice.begin()));
    state_ = state;
  }

  void RequireCommandsAndOrderLine() const {
    if (input_.hasList) {
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(input_.list.data());
      tug::fuzzing::RequireCommandsOf(tug::fuzzing::SplitLines(bytes, input_.list.size()));
    } else {
      Require(tug::lineCount == 0);
      for (const tug::CommandText& command : tug::commandList) Require(command.empty());
    }
    std::array<std::int32_t, tug::kSliderCount> values{};
    for (int i = 0; i < tug::kSliderCount; ++i) values[i] = tug::sliders[i].value;
    Require(tug::orderLine == tug::fuzzing::ExpectedOrderLine(values));
  }

  const Input& input_;
  std::size_t taken_ = 0;
  bool escapePending_ = false;
  bool escapeSeen_ = false;
  bool onBoard_ = false;
  std::int32_t state_ = tug::kRandomStartState;
  std::int64_t restedSeen_ = 0;
  std::array<std::int32_t, tug::kDieCount> dice_{};
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  folder.Make("tug-fuzz-program", TUGDICE_ART_DIR, {"draw.PNG", "arrow.PNG"});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Input input = ReadInput({reinterpret_cast<const char*>(data), size});
  PlaceListFile(input);
  Watcher watcher(input);
  tug::ReplayOptions options;
  options.grace = kGrace;
  options.onPresent = [&](const tug::VirtualBackend& backend) { watcher.OnPresent(backend); };
  tug::ReplayResult result;
  folder.RunInside([&] { result = tug::RunReplay(input.steps, options); });
  watcher.AtEnd(result);
  return 0;
}
