// tugdice-replay: runs the whole program on the virtual backend, in the
// current working directory (so it reads ./art as the program does), driven
// by a script of input steps, and reports what the run left behind.
//
//   tugdice-replay SCRIPT [--png FILE] [--board SLIDERS DICE]
//
// SCRIPT's format (kScriptFormat in src/replay/replay.hpp, which the tool
// prints as its help) is written once, beside the parser.
//
// The run ends as RunReplay (replay.hpp) says: when the program ends, or at
// the first present after the last step.
//
// Then it prints, one "name: value" a line:
//   ended: escape | script
//   title-frames: N        frames presented on the title screen
//   board-frames: N        frames presented on the board screen
//   random-state: S        the state of the random source
//   sliders: V1 V2 V3 V4 V5           slider 1 (bottom row) first
//   dice: D1 ... D10                  left and right die of slider 1 first
//   order: TEXT            the order line exactly as last drawn, its bytes as
//                          they are; empty when no board frame was drawn
// With --png FILE it also writes the last presented frame as a 1024 x 768 RGB
// PNG. With --board SLIDERS DICE (five slider values 0..14, slider 1 first,
// and ten dice faces 1..6, left and right die of slider 1 first, each list
// comma-separated) the model is put in that state after every board frame's
// present, so that every later board frame, the order line included, shows
// that board: the frame the program draws for a board reached any other way
// (by a page's clicks, say). A malformed step stops the tool before anything runs, with a message
// naming the line on standard error and exit status 2.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "canvas.hpp"
#include "model.hpp"
#include "png_file.hpp"
#include "program.hpp"
#include "replay.hpp"

namespace {

constexpr const char* kUsage =
    "usage: tugdice-replay SCRIPT [--png FILE] [--board SLIDERS DICE]\n"
    "Runs tugdice on a virtual screen in this folder, driven by SCRIPT.\n";
constexpr const char* kUsageEnd =
    "Prints ended, title-frames, board-frames, random-state, sliders, dice and order;\n"
    "--png FILE writes the last presented frame; --board V1,..,V5 D1,..,D10 shows that board\n"
    "from the second board frame on.\n";

constexpr int kUsageStatus = 2;

struct Board {
  std::array<std::int32_t, tug::kSliderCount> sliders{};
  std::array<std::int32_t, tug::kDieCount> dice{};
};

struct Arguments {
  std::string script;
  std::optional<std::string> png;
  std::optional<Board> board;
};

// Exactly `out.size()` comma-separated whole numbers from `low` to `high`.
template <std::size_t N>
bool ParseList(const std::string& text, std::int32_t low, std::int32_t high, std::array<std::int32_t, N>& out) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < N; ++i) {
    const std::size_t end = std::min(text.find(',', at), text.size());
    const std::string word = text.substr(at, end - at);
    if (word.empty() || word.size() > 2 || word.find_first_not_of("0123456789") != std::string::npos) return false;
    out[i] = std::stoi(word);
    if (out[i] < low || out[i] > high) return false;
    if ((i + 1 < N) != (end < text.size())) return false;
    at = end + 1;
  }
  return true;
}

std::optional<Board> ParseBoard(const std::string& sliders, const std::string& dice) {
  Board board;
  if (!ParseList(sliders, tug::kLeftEnd, tug::kRightEnd, board.sliders)) return std::nullopt;
  if (!ParseList(dice, 1, 6, board.dice)) return std::nullopt;
  return board;
}

std::optional<Arguments> ParseArguments(int argc, char** argv) {
  Arguments arguments;
  bool haveScript = false;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--png" && i + 1 < argc && !arguments.png) {
      arguments.png = argv[++i];
    } else if (word == "--board" && i + 2 < argc && !arguments.board) {
      arguments.board = ParseBoard(argv[i + 1], argv[i + 2]);
      if (!arguments.board) return std::nullopt;
      i += 2;
    } else if (!haveScript && !word.starts_with("--")) {
      arguments.script = word;
      haveScript = true;
    } else {
      return std::nullopt;
    }
  }
  if (!haveScript) return std::nullopt;
  return arguments;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return bytes.str();
}

bool WriteFramePng(const std::string& path, const std::vector<std::uint32_t>& frame) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(3 * frame.size());
  for (const std::uint32_t packed : frame) {
    const tug::Rgb pixel = tug::UnpackRgb(packed);
    rgb.insert(rgb.end(), {pixel.r, pixel.g, pixel.b});
  }
  return tug::WritePngFile(path, tug::kScreenWidth, tug::kScreenHeight, rgb, false, "tugdice-replay");
}

}  // namespace

int main(int argc, char** argv) {
  const auto arguments = ParseArguments(argc, argv);
  if (!arguments) {
    std::cerr << kUsage << tug::kScriptFormat << kUsageEnd;
    return kUsageStatus;
  }
  const auto text = ReadWholeFile(arguments->script);
  if (!text) {
    std::cerr << "tugdice-replay: cannot read " << arguments->script << "\n";
    return kUsageStatus;
  }
  tug::ParsedScript script = tug::ParseScript(*text);
  if (script.error) {
    std::cerr << "tugdice-replay: " << arguments->script << ":" << script.error->line << ": "
              << script.error->message << "\n";
    return kUsageStatus;
  }

  tug::ReplayOptions options;
  if (arguments->board) {
    options.onPresent = [board = *arguments->board](const tug::VirtualBackend&) {
      if (tug::programPhase != tug::ProgramPhase::Board) return;
      for (std::size_t i = 0; i < tug::sliders.size(); ++i) tug::sliders[i].value = board.sliders[i];
      tug::dice = board.dice;
    };
  }
  const tug::ReplayResult result = tug::RunReplay(std::move(script.steps), options);
  std::cout << tug::FormatReplayReport(result) << std::flush;

  if (arguments->png && !WriteFramePng(*arguments->png, result.lastFrame)) return 1;
  return 0;
}
