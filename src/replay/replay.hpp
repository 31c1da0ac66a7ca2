#pragma once
// Replays: the whole program run on the virtual backend, driven by a script
// of input steps, and what it leaves behind. tugdice-replay is a thin shell
// around these; the whole-program tests call them directly.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model.hpp"
#include "virtual_backend.hpp"

namespace tug {

// The script format, written once: tugdice-replay prints this text as its
// help, so the tool and the parser below cannot disagree.
inline constexpr std::string_view kScriptFormat = R"(A script has one step a line; blank lines and lines whose first non-blank
character is '#' are ignored; words are separated by blanks.
  frames N             the following steps happen once N more frames have
                       been presented (0..36000)
  wait MS              the following steps happen MS milliseconds later
                       (0..600000)
  move X Y             the pointer moves to (X, Y), display pixels
                       (each -32768..32767)
  down B, up B         mouse button B goes down / up (1 left, 2 right,
                       3 middle)
  key enter, key escape    the key goes down and up: one hit
  close                a close request from the system
  unfocus, focus       the program loses / regains the input focus
Time: the virtual clock starts at 0 when the display opens; every present
waits for the next 1/60 s; every input query takes 1 microsecond. A step is
taken in by the first input query made at or after its time. "N more frames"
and "MS later" count from the moment the step before was taken in (for the
first step, from the moment the display opened); the clearing present made
when the display opens is not a frame. So "frames 2" then "key enter" puts
the hit in before the third title frame tests for it, and a script that ends
with "frames N" shows N + 1 more frames: the N it waits for and the one in
which it is taken in.
)";
inline constexpr std::int64_t kMaxScriptFrames = 36'000;
inline constexpr std::int64_t kMaxScriptWaitMs = 600'000;
inline constexpr int kMaxScriptCoordinate = 32'767;

struct ScriptError {
  int line = 0;  // counted from 1
  std::string message;
};

struct ParsedScript {
  std::vector<Step> steps;
  std::optional<ScriptError> error;  // set when a line is malformed; steps are then empty
};

ParsedScript ParseScript(std::string_view text);

// The run ends when the program ends; otherwise at the first present after the
// last step has been taken in, or 60 s of virtual time after that moment if no
// present comes. A frames step that no present answers within 60 s (the
// program is held in a wait) ends the run as well.
inline constexpr Ticks kReplayGrace = 60 * kTicksPerSecond;

struct ReplayResult {
  bool programEnded = false;
  int exitStatus = 0;
  int titleFrames = 0;
  int boardFrames = 0;
  std::int32_t randomState = 0;
  std::array<std::int32_t, kSliderCount> sliderValues{};
  std::array<std::int32_t, kDieCount> dieFaces{};
  std::string order;  // as last drawn; empty when no board frame drew it
  int closeRequests = 0;
  Ticks endTime = 0;  // the virtual time at which the run ended
  std::int64_t restedFrames = 0;  // frames presented while the program rested (not in the report)
  std::vector<std::uint32_t> lastFrame;  // 1024 x 768, 0x00RRGGBB
};

struct ReplayOptions {
  // How long a run held without a present may go on (see kReplayGrace).
  Ticks grace = kReplayGrace;
  // Runs after every program-wide variable is back at its start value, just
  // before the program starts.
  std::function<void()> beforeStart;
  // Runs after every present.
  std::function<void(const VirtualBackend&)> onPresent;
};

// Runs the program from its start values, in the current working directory.
ReplayResult RunReplay(std::vector<Step> steps, const ReplayOptions& options = {});

// The report: one "name: value" a line.
std::string FormatReplayReport(const ReplayResult& result);

}  // namespace tug
