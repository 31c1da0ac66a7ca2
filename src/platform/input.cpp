/*
 * Keeps the mouse and keyboard state between queries. QueryAt sets the time and carries out
 * releases that have come due; the event calls that follow measure against that time, so it must
 * come first. Key hits add up until they are taken.
 */
#include "input.hpp"

namespace tug {
namespace {

bool ValidButton(int button) { return button >= 1 && button <= kMouseButtonCount; }
bool ValidKey(int key) { return key >= 0 && key < kKeyCount; }

}  // namespace

void InputState::QueryAt(InputTime now) {
  now_ = now;
  for (Button& button : buttons_) {
    if (button.releasePending && now >= button.heldUntil) button = Button{};
  }
}

std::optional<InputTime> InputState::NextRelease() const {
  std::optional<InputTime> next;
  for (const Button& button : buttons_) {
    if (button.releasePending && (!next || button.heldUntil < *next)) next = button.heldUntil;
  }
  return next;
}

void InputState::PointerMoved(int x, int y) {
  x_ = x;
  y_ = y;
}

void InputState::ButtonDown(int button) {
  if (!ValidButton(button)) return;
  // Replacing the whole entry also cancels a held-back release. Buttons count from 1, so entry 0
  // is unused.
  buttons_[button] = Button{true, false, now_ + holdPeriod_};
}

void InputState::ButtonUp(int button) {
  if (!ValidButton(button)) return;
  Button& state = buttons_[button];
  // With a hold period of 17, a press at 100 is held until 117: a release at 105 waits, and the
  // first query at 117 or later carries it out.
  if (state.down && now_ < state.heldUntil) {
    state.releasePending = true;
  } else {
    state = Button{};
  }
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
  FlushMouse();
  keysDown_.fill(false);
  keyHits_.fill(0);
}

void InputState::FlushMouse() { buttons_.fill(Button{}); }

bool InputState::MouseDown(int button) const { return ValidButton(button) && buttons_[button].down; }

bool InputState::AnyButtonDown() const {
  for (const Button& button : buttons_) {
    if (button.down) return true;
  }
  return false;
}

int InputState::TakeKeyHits(int key) {
  if (!ValidKey(key)) return 0;
  const int hits = keyHits_[key];
  keyHits_[key] = 0;
  return hits;
}

}  // namespace tug
