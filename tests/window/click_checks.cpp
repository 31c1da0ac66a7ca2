/*
 * Clicks in a running program and judges each click by the board read back from the screen. Each
 * check takes the current board as its starting point, works out what exactly one click must turn
 * it into, and waits in ShowsBoard for that board. The board read last then serves as the start of
 * the next click, so the order of the clicks matters.
 */
#include "click_checks.hpp"

#include <string>
#include <thread>

namespace tug::testing {
namespace {

using std::chrono::milliseconds;

constexpr int kSlider1ZoneY = 663;
constexpr int kMinusX = 100, kPlusX = 940;
// About 16.7 ms; a late click counts as inconclusive only if the program was kept waiting at least
// this long.
constexpr double kFramePeriodMs = 1000.0 / 60;
constexpr int kTries = 4;
// Nothing can show later than this after a release, however busy the machine.
constexpr milliseconds kGiveUp{2000};

// A click held 80 ms, then the rest of 150 ms before the next one starts.
void PacedClick(ProgramSession& session, int x, int y) {
  constexpr milliseconds kHold{80}, kRest{70};
  session.Client().MovePointer(x, y);
  session.Client().PressButton(1, true);
  std::this_thread::sleep_for(kHold);
  session.Client().PressButton(1, false);
  std::this_thread::sleep_for(kRest);
}

bool AnyBoard(const BoardState&) { return true; }

}  // namespace

void EveryHoldActs(ProgramSession& session, BoardState& board, std::span<const int> holdsMs,
                   milliseconds bound) {
  for (const int hold : holdsMs) {
    for (const bool roll : {false, true}) {
      SCOPED_TRACE((roll ? "Roll held " : "zone held ") + std::to_string(hold) + " ms");
      for (int attempt = 1;; ++attempt) {
        // Taken anew on each attempt, so a late click that did act before a retry is part of the
        // new starting point.
        const BoardState before = board;
        // At the left end a minus click would change nothing to see, so plus is clicked there and
        // the value goes from 0 to 1.
        const bool minus = before.values[0] != kLeftEnd;
        const TimedClick timed = roll ? session.ClickTimed(kRollX, kButtonsY, milliseconds(hold), kGiveUp)
                                      : session.ClickTimed(minus ? kMinusX : kPlusX, kSlider1ZoneY,
                                                           milliseconds(hold), kGiveUp);
        const bool inTime = timed.shownMs && *timed.shownMs <= static_cast<double>(bound.count());
        // The fourth attempt is judged however long the program was kept waiting, which ends the
        // loop.
        if (!inTime && timed.keptWaitingMs >= kFramePeriodMs && attempt < kTries) {
          // The machine held the program back: read the board as it is and try again.
          ASSERT_TRUE(session.ShowsBoard(board, AnyBoard));
          continue;
        }
        EXPECT_TRUE(timed.shownMs.has_value()) << "the click did nothing within " << kGiveUp.count() << " ms";
        if (timed.shownMs) {
          EXPECT_LE(*timed.shownMs, static_cast<double>(bound.count()))
              << "kept waiting for a processor " << timed.keptWaitingMs << " ms";
        }
        auto wanted = before.values;
        if (!roll) wanted[0] += minus ? -1 : 1;
        // A roll is tied to the dice now shown: the sliders must stand where those dice take them
        // from the values before the click.
        ASSERT_TRUE(session.ShowsBoard(board, [&](const BoardState& b) {
          return roll ? b.dice != before.dice && b.values == Rolled(before.values, b.dice) : b.values == wanted;
        })) << "the click must act exactly once";
        break;
      }
    }
  }
}

void QuickSuccessionActs(ProgramSession& session, BoardState& board) {
  session.Click(kResetX, kButtonsY);
  ASSERT_TRUE(session.ShowsBoard(board, [](const BoardState& b) { return AllAt(b, kMiddle); }));
  for (int i = 0; i < 4; ++i) PacedClick(session, kMinusX, kSlider1ZoneY);
  ASSERT_TRUE(session.ShowsBoard(board, [](const BoardState& b) { return b.values[0] == kMiddle - 4; }))
      << "four clicks, four steps";

  const BoardState before = board;
  // The board is not read between these two clicks, so the roll has to be worked out from the
  // stepped values; a lost minus click would leave slider 1 off them.
  PacedClick(session, kMinusX, kSlider1ZoneY);
  PacedClick(session, kRollX, kButtonsY);
  auto stepped = before.values;
  stepped[0] -= 1;
  ASSERT_TRUE(session.ShowsBoard(board, [&](const BoardState& b) {
    return b.dice != before.dice && b.values == Rolled(stepped, b.dice);
  })) << "the minus click and then the roll";
}

}  // namespace tug::testing
