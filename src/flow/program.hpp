#pragma once
// The program's spine: start-up, title screen, change-over, board loop, end.

namespace tug {

struct HitBox;

enum class ProgramPhase { StartUp, Title, ChangeOver, Board, Ended };
extern ProgramPhase programPhase;

// Puts every program-wide variable of every folder back to its start value.
void RestoreProgramStartValues();

// The board's Roll, Auto and Reset buttons' boxes (index 0 to kButtonCount -
// 1, in the order the board tests them): the page takes a touch near one as
// on it.
inline constexpr int kButtonCount = 3;
const HitBox& ButtonBox(int index);

// The ten lines of the title screen, in the current drawing colour.
void DrawTitleLines();

// Runs the program on the active backend; returns the exit status.
int RunProgram();

}  // namespace tug
