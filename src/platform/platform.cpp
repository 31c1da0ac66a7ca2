#include "platform.hpp"

namespace tug {
namespace {

Backend* activeBackend = nullptr;

// Every input query sees the events that arrived before it was asked.
InputState& FreshInput() {
  if (activeBackend != nullptr) activeBackend->PumpEvents(TheInput());
  return TheInput();
}

}  // namespace

void UseBackend(Backend* backend) { activeBackend = backend; }

Canvas& TheCanvas() {
  static Canvas canvas;
  return canvas;
}

InputState& TheInput() {
  static InputState input;
  return input;
}

bool OpenDisplay() { return activeBackend != nullptr && activeBackend->Open(TheInput()); }

void Cls() { TheCanvas().Cls(); }

void Flip() {
  if (activeBackend != nullptr) activeBackend->PresentWhole(TheCanvas());
}

void SetColor(int r, int g, int b) { TheCanvas().SetColor(r, g, b); }
void DrawRect(int x, int y, int w, int h) { TheCanvas().DrawRect(x, y, w, h); }
void DrawLine(int x1, int y1, int x2, int y2, bool lastPixel) {
  TheCanvas().DrawLine(x1, y1, x2, y2, lastPixel);
}
void DrawOval(int x, int y, int w, int h) { TheCanvas().DrawOval(x, y, w, h); }

void DrawPicture(const Picture* picture, int x, int y) {
  if (picture != nullptr) TheCanvas().DrawPicture(*picture, x, y);
}

int DrawText(std::string_view text, int x, int y) { return TheCanvas().DrawText(text, x, y); }

int MouseX() { return FreshInput().MouseX(); }
int MouseY() { return FreshInput().MouseY(); }
bool MouseDown(int button) { return FreshInput().MouseDown(button); }
int KeyHit(int key) { return FreshInput().TakeKeyHits(key); }
void FlushMouse() { FreshInput().FlushMouse(); }

}  // namespace tug
