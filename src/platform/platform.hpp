#pragma once
// The free functions the program calls. They draw on the one canvas and read
// the one input state, forwarding to the active backend.
#include <string_view>

#include "backend.hpp"
#include "canvas.hpp"
#include "input.hpp"
#include "picture.hpp"

namespace tug {

// Makes `backend` the active one (not owned); nullptr means none.
void UseBackend(Backend* backend);
Canvas& TheCanvas();
InputState& TheInput();

// Opens the display through the active backend; false when none can be had.
bool OpenDisplay();

void Cls();
void Flip();
void SetColor(int r, int g, int b);
void DrawRect(int x, int y, int w, int h);
void DrawLine(int x1, int y1, int x2, int y2, bool lastPixel);
void DrawOval(int x, int y, int w, int h);
// A missing picture draws nothing.
void DrawPicture(const Picture* picture, int x, int y);
// Returns where the next character would go (see Canvas::DrawText).
int DrawText(std::string_view text, int x, int y);

// Each query first takes in the pending input events.
int MouseX();
int MouseY();
bool MouseDown(int button);
int KeyHit(int key);
void FlushMouse();

}  // namespace tug
