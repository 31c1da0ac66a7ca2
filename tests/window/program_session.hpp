#pragma once
// One run of the real program on a private X server: started, driven with
// xdotool as a user would drive it, and watched through screenshots. Every
// wait polls for what it waits for, within a bound that the caller sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "expected_screens.hpp"
#include "program_process.hpp"
#include "x_display.hpp"

namespace tug::testing {

struct SessionTiming {
  // How long a mouse button is held: across several frames, since the
  // program sees a press only if a frame finds the button down.
  std::chrono::milliseconds hold{200};
  // The bound of every wait for something to show on the screen.
  std::chrono::milliseconds patience{std::chrono::seconds(20)};
  // How long the program is left alone once its window has the focus: SDL
  // passes the focus on to the program about 0.2 s later, and the program
  // then clears all input, so input sent in between could be lost.
  std::chrono::milliseconds settle{500};
  // Whether the program's window takes the X keyboard focus. Wine with no
  // window manager leaves the focus to follow the pointer, which the program's
  // full-screen window lies under; the settling time is then counted from
  // when the window is there.
  bool takesXFocus = true;
};

// A point inside each button of the board screen.
inline constexpr int kButtonsY = 748;
inline constexpr int kRollX = 518, kAutoX = 686, kResetX = 372;

inline bool AllAt(const BoardState& board, int value) {
  return std::all_of(board.values.begin(), board.values.end(), [value](int v) { return v == value; });
}

inline bool AllLocked(const BoardState& board) {
  return std::all_of(board.values.begin(), board.values.end(), [](int v) { return v == kLeftEnd || v == kRightEnd; });
}

// The slider values after one roll of `dice` from `before`: a free slider
// moves by its right die minus its left die and stops at an end; a locked one
// stays.
inline std::array<int, kSliderCount> Rolled(const std::array<int, kSliderCount>& before,
                                            const std::array<int, kDieCount>& dice) {
  std::array<int, kSliderCount> after = before;
  for (std::size_t k = 0; k < after.size(); ++k) {
    if (before[k] == kLeftEnd || before[k] == kRightEnd) continue;
    after[k] = std::clamp(before[k] + dice[2 * k + 1] - dice[2 * k], kLeftEnd, kRightEnd);
  }
  return after;
}

// A click sent through XTEST and timed from its release to the first change
// of the screen where a click shows: the dice and the markers.
struct TimedClick {
  // Milliseconds to the change; none when nothing changed within the limit.
  std::optional<double> shownMs;
  // How long the program and its X server waited for a processor meanwhile:
  // on a busy machine a click can be late, or a press be over before the
  // program ran again, for that reason alone.
  double keptWaitingMs = 0;
};

// Runs xdotool with these arguments on the current display; a failure is
// added to the current test.
void Xdotool(const std::vector<std::string>& args);

// How often the process's threads have gone to sleep so far (the voluntary
// switches of each thread's status): a program woken sixty times a second
// sleeps as often.
long Sleeps(pid_t pid);

class ProgramSession {
 public:
  // `launch` names the program, its folder and environment; DISPLAY is set
  // to the session's server. The expected screens are drawn from the art of
  // `artFolderOwner` (a folder holding art/, or not).
  ProgramSession(Launch launch, const std::filesystem::path& artFolderOwner, SessionTiming timing = {});
  ~ProgramSession();

  // Starts the X server and the program, and waits until the title screen
  // shows and the program's window has the keyboard focus.
  ::testing::AssertionResult StartAtTitle();

  // Enter, until the title screen gives way to a fresh board (every marker
  // in the middle), shown in `seen`. Enter does nothing on the board, so it is
  // pressed again if the board is slow to come.
  ::testing::AssertionResult LeaveTitle(BoardState& seen);

  void Key(const std::string& name);
  // Moves the pointer to (x, y), then presses and releases the left button.
  void Click(int x, int y);

  // Moves the pointer to (x, y), presses the left button, holds it `hold`
  // and releases it, all through XTEST, and watches the screen for a change
  // for at most `limit` from the release.
  TimedClick ClickTimed(int x, int y, std::chrono::milliseconds hold, std::chrono::milliseconds limit);

  // Polls until the screen shows `frame` exactly.
  ::testing::AssertionResult Shows(const Canvas& frame);
  // Polls until the screen shows a board that satisfies `wanted` and is, pixel
  // for pixel, the frame the program draws for it; `seen` gets that board.
  ::testing::AssertionResult ShowsBoard(BoardState& seen, const std::function<bool(const BoardState&)>& wanted);
  ::testing::AssertionResult EndsWithin(std::chrono::milliseconds limit, int status);
  // Ends the X server under the running program. The session's own
  // connection is closed first: Xlib would end this process too.
  void EndServer();

  const ExpectedScreens& Expected() const { return expected_; }
  ProgramProcess& Process() { return *process_; }
  XClient& Client() { return *client_; }
  // The program's X window, or 0.
  unsigned long Window();

 private:
  // Whether the screenshot shows a board that satisfies `wanted` and is, pixel
  // for pixel, the frame the program draws for it; `seen` gets that board.
  bool ReadsAs(const Screenshot& shot, BoardState& seen, const std::function<bool(const BoardState&)>& wanted,
               std::string& why) const;
  // Polls screenshots until `shows` finds what is awaited in one (and says
  // what it found instead when it does not), or the program ends. `meanwhile`
  // runs before every screenshot.
  ::testing::AssertionResult Await(const std::function<bool(const Screenshot&, std::string& why)>& shows,
                                   const std::function<void()>& meanwhile = [] {});

  Launch launch_;
  ExpectedScreens expected_;
  SessionTiming timing_;
  std::string shotName_;
  std::unique_ptr<XServer> server_;
  std::unique_ptr<ProgramProcess> process_;
  std::unique_ptr<XClient> client_;
};

// One short run: the program started in `launch`, its title left for the
// board drawn from the art of `artFolderOwner`, and Escape, which must end it
// with status 0 within `limit`. Failures are added to the current test.
void TitleBoardEscape(const Launch& launch, const std::filesystem::path& artFolderOwner,
                      std::chrono::milliseconds limit = std::chrono::seconds(10));

// Expects each of the art files in the folder `art` to hold the same bytes as
// in the folder `expected`.
void ExpectSameArt(const std::filesystem::path& art, const std::filesystem::path& expected);

}  // namespace tug::testing
