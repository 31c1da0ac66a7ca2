/*
 * Turns script text into steps and runs the whole program on a virtual backend that plays them.
 * ParseScript cuts the text into lines and words, and the helpers make of each line a Step or an
 * error message. RunReplay resets the program, hangs frame counting and the stop test on the
 * backend's presents and pumps, and runs until the program returns or a hook throws StopRun. It
 * then gathers the results from the program's global state and the backend, so two runs must not
 * overlap.
 */
#include "replay.hpp"

#include <algorithm>
#include <charconv>
#include <utility>

#include "order_line.hpp"
#include "platform.hpp"
#include "program.hpp"

namespace tug {

namespace {

// The words are views into `line`, so the script text must outlive them. Blanks in a row or at
// either end give no empty words.
std::vector<std::string_view> SplitWords(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t start = line.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    // For the last word find_first_of gives npos, which min turns into the end of the line.
    const std::size_t end = std::min(line.find_first_of(" \t", start), line.size());
    words.push_back(line.substr(start, end - start));
    at = end;
  }
  return words;
}

std::optional<std::int64_t> WholeNumber(std::string_view word, std::int64_t low,
                                        std::int64_t high) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  // from_chars stops at the first character that does not fit, so "12x" leaves `end` short of the
  // word's end and is refused. An empty word, "+5" and a number too big for 64 bits give an error
  // code instead.
  if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

struct KeyName {
  std::string_view name;
  int key;
};
constexpr std::array<KeyName, 2> kKeyNames = {{{"enter", kKeyEnter}, {"escape", kKeyEscape}}};

// One line's words to a step, or the reason why they make none.
struct LineResult {
  std::optional<Step> step;
  std::string error;
};

LineResult Fail(std::string message) { return {std::nullopt, std::move(message)}; }

LineResult ParseAmount(StepKind kind, const std::vector<std::string_view>& words,
                       std::int64_t high) {
  const auto amount = words.size() == 2 ? WholeNumber(words[1], 0, high) : std::nullopt;
  if (!amount) return Fail(std::string(words[0]) + " takes one number, 0.." + std::to_string(high));
  return {Step{kind, *amount}, {}};
}

LineResult ParseButton(StepKind kind, const std::vector<std::string_view>& words) {
  const auto button = words.size() == 2 ? WholeNumber(words[1], 1, 3) : std::nullopt;
  if (!button) return Fail(std::string(words[0]) + " takes a button: 1, 2 or 3");
  return {Step{kind, *button}, {}};
}

LineResult ParseMove(const std::vector<std::string_view>& words) {
  const std::int64_t limit = kMaxScriptCoordinate;
  // The low end is -32767 - 1 = -32768. The range check also makes the casts to int below
  // lossless.
  const auto x = words.size() == 3 ? WholeNumber(words[1], -limit - 1, limit) : std::nullopt;
  const auto y = words.size() == 3 ? WholeNumber(words[2], -limit - 1, limit) : std::nullopt;
  if (!x || !y) return Fail("move takes two numbers X Y, each -32768..32767");
  return {Step{StepKind::Move, 0, static_cast<int>(*x), static_cast<int>(*y)}, {}};
}

LineResult ParseKey(const std::vector<std::string_view>& words) {
  for (const KeyName& key : kKeyNames) {
    // A wrong number of words matches no name, so it ends in the same error as an unknown key.
    if (words.size() == 2 && words[1] == key.name) return {Step{StepKind::KeyHit, key.key}, {}};
  }
  return Fail("key takes enter or escape");
}

struct BareWord {
  std::string_view word;
  StepKind kind;
};
constexpr std::array<BareWord, 3> kBareWords = {{
    {"close", StepKind::Close},
    {"unfocus", StepKind::Unfocus},
    {"focus", StepKind::Focus},
}};

// Needs at least one word; ParseScript skips blank lines before it calls this.
LineResult ParseWords(const std::vector<std::string_view>& words) {
  const std::string_view word = words[0];
  if (word == "frames") return ParseAmount(StepKind::Frames, words, kMaxScriptFrames);
  if (word == "wait") return ParseAmount(StepKind::Wait, words, kMaxScriptWaitMs);
  if (word == "move") return ParseMove(words);
  if (word == "down") return ParseButton(StepKind::Down, words);
  if (word == "up") return ParseButton(StepKind::Up, words);
  if (word == "key") return ParseKey(words);
  for (const BareWord& bare : kBareWords) {
    if (word != bare.word) continue;
    if (words.size() != 1) return Fail(std::string(word) + " takes nothing after it");
    return {Step{bare.kind}, {}};
  }
  return Fail("unknown step \"" + std::string(word) + "\"");
}

void CountFrame(ReplayResult& result) {
  if (programPhase == ProgramPhase::Title) ++result.titleFrames;
  if (programPhase == ProgramPhase::Board) ++result.boardFrames;
}

// Ends a run that the program does not end by itself.
void StopWhenScriptIsSpent(const VirtualBackend& backend, bool atPresent, Ticks grace) {
  if (backend.AllStepsTakenIn()) {
    // Once all steps are in, the next present ends the run. If none comes, a pump does so when the
    // grace is over: with a grace of 60 s and the last step taken in at 5 s, the first pump at 65
    // s or later.
    if (atPresent || backend.Now() >= backend.LastTakeInTime() + grace) throw StopRun{};
    return;
  }
  const Step* pending = backend.PendingStep();
  // A frames step can only come due through presents, so a program that makes none would hold it
  // for good. The quiet time counts from the later of the last present and the last step taken in;
  // a pending step of another kind does not end the run here.
  const Ticks quietSince = std::max(backend.LastPresentTime(), backend.LastTakeInTime());
  if (pending->kind == StepKind::Frames && backend.Now() >= quietSince + grace) {
    throw StopRun{};
  }
}

void CollectModel(ReplayResult& result) {
  result.randomState = randomState;
  for (int i = 0; i < kSliderCount; ++i) result.sliderValues[i] = sliders[i].value;
  std::copy(dice.begin(), dice.end(), result.dieFaces.begin());
  // Nothing changes the order line between its drawing and the end of a run.
  result.order = orderLineDrawn ? OrderLineText() : std::string();
}

template <typename Values>
std::string JoinNumbers(const Values& values) {
  std::string text;
  for (const auto value : values) {
    if (!text.empty()) text += ' ';
    text += std::to_string(value);
  }
  return text;
}

}  // namespace

ParsedScript ParseScript(std::string_view text) {
  ParsedScript parsed;
  int lineNumber = 0;
  while (!text.empty()) {
    // Without a final newline, min turns npos into the text's size. The second min keeps
    // remove_prefix in range: for "close", end is 5 and 5 characters go, not 6.
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    ++lineNumber;
    // Lets scripts with CRLF line ends parse the same; the CR would otherwise stick to the last
    // word.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto words = SplitWords(line);
    if (words.empty() || words[0].front() == '#') continue;
    LineResult result = ParseWords(words);
    if (!result.step) {
      // One bad line voids the script, so a caller cannot run just the steps before it.
      parsed.steps.clear();
      parsed.error = ScriptError{lineNumber, std::move(result.error)};
      return parsed;
    }
    parsed.steps.push_back(*result.step);
  }
  return parsed;
}

ReplayResult RunReplay(std::vector<Step> steps, const ReplayOptions& options) {
  ReplayResult result;
  RestoreProgramStartValues();
  VirtualBackend backend(std::move(steps));
  // The frame is counted and shown to the caller's hook before the stop test, which may throw, so
  // the present that ends a run is still included.
  backend.onPresent = [&] {
    CountFrame(result);
    if (options.onPresent) options.onPresent(backend);
    StopWhenScriptIsSpent(backend, true, options.grace);
  };
  backend.onPump = [&] { StopWhenScriptIsSpent(backend, false, options.grace); };
  if (options.beforeStart) options.beforeStart();
  UseBackend(&backend);
  // StopRun, thrown in a hook, unwinds through RunProgram to here; exitStatus then keeps its 0.
  try {
    result.exitStatus = RunProgram();
    result.programEnded = true;
  } catch (const StopRun&) {
    result.programEnded = false;
  }
  // The platform holds a bare pointer to `backend`, a local, so it must be let go before this
  // function returns.
  UseBackend(nullptr);
  CollectModel(result);
  result.closeRequests = backend.CloseRequests();
  result.endTime = backend.Now();
  result.restedFrames = backend.RestedFrames();
  result.lastFrame = backend.LastFrame();
  return result;
}

// Leaves out the exit status, close requests, end time and last frame. The order line is written
// even when the order is empty.
std::string FormatReplayReport(const ReplayResult& result) {
  std::string report;
  report += "ended: " + std::string(result.programEnded ? "escape" : "script") + "\n";
  report += "title-frames: " + std::to_string(result.titleFrames) + "\n";
  report += "board-frames: " + std::to_string(result.boardFrames) + "\n";
  report += "random-state: " + std::to_string(result.randomState) + "\n";
  report += "sliders: " + JoinNumbers(result.sliderValues) + "\n";
  report += "dice: " + JoinNumbers(result.dieFaces) + "\n";
  report += "order: " + result.order + "\n";
  return report;
}

}  // namespace tug
