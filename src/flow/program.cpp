#include "program.hpp"

#include <array>
#include <cstdio>

#include "board.hpp"
#include "command_list.hpp"
#include "model.hpp"
#include "order_line.hpp"
#include "platform.hpp"
#include "work_aside.hpp"

namespace tug {

ProgramPhase programPhase = ProgramPhase::StartUp;

namespace {

// The random draws each frame makes: the title's two, the board's one.
constexpr int kTitleFrameDraws = 2;
constexpr int kBoardFrameDraws = 1;

struct TitleLine {
  int x;
  int y;
  const char* text;
};

constexpr std::array<TitleLine, 10> kTitleLines = {{
    {0, 0, " tugdice - a solo opponent for board games"},
    {200, 200, " !PRESS ENTER OR CLICK MOUSE!"},
    {10, 300, " This Program is a boardgame A.I. Helper , It gives Orders For the Side you wish"},
    {10, 320, " Control independant From The Player, the output is a general strategy for the Move"},
    {10, 340, " In Question."},
    {10, 380, " There is a list.txt file in the art folder that you can edit to change the commands."},
    {10, 400, " All The dice Roll - and apply the results to the sliders, the dice oppose each other"},
    {10, 420, " When a slider reaches on side or the other its locked , and adds the result to the A.I."},
    {10, 440, " The Plus Symbols allow you to add Die roll modifiers."},
    {10, 460, " The List.txt file is meant to be edited for the game you wish to play, but keep it generic"},
}};

struct Button {
  HitBox box;
  void (*action)();
};

// Tested in this order in every board frame. The bounds are strict: they are
// the pixels just outside the frame the background draws on each button's
// edge pixels (Roll's frame is 434..602 by 731..766), so a click acts on
// exactly the framed pixels, as on a zone (whose table gives the frame's own
// pixels); the art's tests check both against the background.
constexpr std::array<Button, kButtonCount> kButtons = {{
    {{433, 603, 730, 767, Bounds::Strict}, RollOnce},      // Roll
    {{620, 752, 730, 767, Bounds::Strict}, AutoRoll},      // Auto
    {{328, 416, 730, 767, Bounds::Strict}, ResetSliders},  // Reset
}};

// Where the program shares its one thread (the web build), the decoding
// pauses between slices for what else runs there.
void LoadPictures() {
  backgroundPicture = LoadPicture(".\\art\\blank.PNG", PauseWorkAside);
  trackPicture = LoadPicture(".\\art\\draw.PNG", PauseWorkAside);
  markerPicture = LoadPicture(".\\art\\arrow.PNG", PauseWorkAside);
}

// Advances the one random source as every frame does; the result is not used.
// The pointer is read x first, then y: each query takes in pending input.
void DiscardPointerDraw() {
  const int x = MouseX();
  const int y = MouseY();
  static_cast<void>(RandomInt(x, y));
}

// Each test is made only when the one before it failed, so a held button
// leaves a pending Enter hit untouched.
bool TitleLeft() {
  if (MouseDown(kLeftButton)) return true;
  if (MouseDown(kRightButton)) return true;
  return KeyHit(kKeyEnter) != 0;
}

// Once a frame showed nothing new with no input come, the frames after it
// would be the same until input comes, but for their random draws: the
// program sleeps instead, and makes the draws of the frames it rested in one
// jump.
void RestAfterFlip(int drawsPerFrame) { SkipRandomDraws(drawsPerFrame * RestUntilInput()); }

// The frame in which the title is left is drawn but never presented.
void RunTitleScreen() {
  for (;;) {
    Cls();
    DiscardPointerDraw();
    static_cast<void>(RandomInt(1, 1000));
    DrawTitleLines();
    if (TitleLeft()) return;
    Flip();
    RestAfterFlip(kTitleFrameDraws);
  }
}

void ChangeOver() {
  FlushMouse();
  RollDice();
  ReadCommandList();
}

// A click acts once, after its release, wherever the pointer is by then.
void HandleButtons() {
  for (const Button& button : kButtons) {
    if (HitAndRelease(button.box)) button.action();
  }
}

// The board is drawn before the buttons act and the order line after them, so
// the frame of a click shows the old board with the new order line.
void DrawBoardFrame() {
  Cls();
  DiscardPointerDraw();
  DrawBoard();
  AdjustSliders();
  HandleButtons();
  DrawCommandLabels();
  BuildOrderLine();
  DrawOrderLine();
  Flip();
}

void RunBoardLoop() {
  while (KeyHit(kKeyEscape) == 0) {
    DrawBoardFrame();
    RestAfterFlip(kBoardFrameDraws);
  }
}

}  // namespace

const HitBox& ButtonBox(int index) { return kButtons.at(static_cast<std::size_t>(index)).box; }

void DrawTitleLines() {
  for (const TitleLine& line : kTitleLines) DrawText(line.text, line.x, line.y);
}

void RestoreProgramStartValues() {
  RestoreModelStartValues();
  RestoreCommandListStartValues();
  orderLine.clear();
  orderLineDrawn = false;
  backgroundPicture.reset();
  trackPicture.reset();
  markerPicture.reset();
  TheInput() = InputState();
  TheCanvas().SetColor(255, 255, 255);
  TheCanvas().Cls();
  programPhase = ProgramPhase::StartUp;
}

int RunProgram() {
  programPhase = ProgramPhase::StartUp;
  // The pictures are read and decoded while the display opens and the title
  // shows, which draws none of them: the title comes as soon as the display
  // can show it, and the board waits for the pictures.
  WorkAside pictures(LoadPictures);
  // Running on without a display would draw for nobody and end "successfully".
  if (!OpenDisplay()) {
    std::fputs("tugdice: cannot open a display\n", stderr);
    programPhase = ProgramPhase::Ended;
    return 1;
  }
  programPhase = ProgramPhase::Title;
  RunTitleScreen();
  pictures.Wait();
  programPhase = ProgramPhase::ChangeOver;
  ChangeOver();
  programPhase = ProgramPhase::Board;
  RunBoardLoop();
  programPhase = ProgramPhase::Ended;
  return 0;
}

}  // namespace tug
