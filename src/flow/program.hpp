#pragma once
// The program's spine: start-up, title screen, change-over, board loop, end.

namespace tug {

enum class ProgramPhase { StartUp, Title, ChangeOver, Board, Ended };
extern ProgramPhase programPhase;

// Puts every program-wide variable of every folder back to its start value.
void RestoreProgramStartValues();

// The ten lines of the title screen, in the current drawing colour.
void DrawTitleLines();

// Runs the program on the active backend; returns the exit status.
int RunProgram();

}  // namespace tug
