#include "input.hpp"

namespace tug {
namespace {

bool ValidButton(int button) { return button >= 1 && button <= kMouseButtonCount; }
bool ValidKey(int key) { return key >= 0 && key < kKeyCount; }

}  // namespace

void InputState::PointerMoved(int x, int y) {
  x_ = x;
  y_ = y;
}

void InputState::ButtonDown(int button) {
  if (ValidButton(button)) buttons_[button] = true;
}

void InputState::ButtonUp(int button) {
  if (ValidButton(button)) buttons_[button] = false;
}

void InputState::KeyDown(int key, bool repeat) {
  if (!ValidKey(key)) return;
  // Only the change from up to down counts: a repeat, or a down report for a
  // key already held, adds no hit.
  if (!repeat && !keysDown_[key]) ++keyHits_[key];
  keysDown_[key] = true;
}

void InputState::KeyUp(int key) {
  if (ValidKey(key)) keysDown_[key] = false;
}

void InputState::ClearKeysAndButtons() {
  buttons_.fill(false);
  keysDown_.fill(false);
  keyHits_.fill(0);
}

void InputState::FlushMouse() { buttons_.fill(false); }

bool InputState::MouseDown(int button) const { return ValidButton(button) && buttons_[button]; }

int InputState::TakeKeyHits(int key) {
  if (!ValidKey(key)) return 0;
  const int hits = keyHits_[key];
  keyHits_[key] = 0;
  return hits;
}

}  // namespace tug
