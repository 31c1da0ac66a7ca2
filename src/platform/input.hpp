#pragma once
// The polled input state shared by every backend. Backends turn their events
// into the calls below; the program reads it only through the queries of
// platform.hpp, each of which first lets the backend take in pending events.
#include <array>

namespace tug {

inline constexpr int kKeyEnter = 13;
inline constexpr int kKeyEscape = 27;
inline constexpr int kKeyCount = 256;
inline constexpr int kMouseButtonCount = 3;  // 1 left, 2 right, 3 middle

class InputState {
 public:
  void PointerMoved(int x, int y);
  void ButtonDown(int button);
  void ButtonUp(int button);
  // A key held down and repeating counts one hit.
  void KeyDown(int key, bool repeat);
  void KeyUp(int key);
  // Losing or regaining the focus, and opening the display, clear all key and
  // button state; the pointer position stays.
  void ClearKeysAndButtons();
  // Every mouse button up; key state and the pointer stay.
  void FlushMouse();

  int MouseX() const { return x_; }
  int MouseY() const { return y_; }
  bool MouseDown(int button) const;
  // Returns the key's hit count and resets it.
  int TakeKeyHits(int key);

 private:
  int x_ = 0, y_ = 0;
  std::array<bool, kMouseButtonCount + 1> buttons_{};
  std::array<bool, kKeyCount> keysDown_{};
  std::array<int, kKeyCount> keyHits_{};
};

}  // namespace tug
