#pragma once
// Checks of how the real program answers clicks, shared by the Linux and the
// Windows sessions: every click acts, once, whatever its hold, and shows
// within a bound; clicks in quick succession all act.
#include <chrono>
#include <span>

#include "program_session.hpp"

namespace tug::testing {

// Holds from several frames down to none at all (press and release sent
// together).
inline constexpr int kClickHoldsMs[] = {80, 20, 5, 1, 0};

// Clicks a zone of slider 1 (minus, or plus when the slider is at its left
// end) and then Roll with each hold in turn; each click must act once and
// show within `bound` of its release. A click during which the program or
// its X server waited a frame period or more for a processor proves nothing
// either way and is made again, a few times at most. `board` is the board
// on the screen before and after.
void EveryHoldActs(ProgramSession& session, BoardState& board, std::span<const int> holdsMs,
                   std::chrono::milliseconds bound);

// Reset, then four clicks on the minus zone of slider 1, 150 ms apart (held
// 80 ms each), step it four times; then a minus click and Roll 150 ms later
// both act.
void QuickSuccessionActs(ProgramSession& session, BoardState& board);

}  // namespace tug::testing
