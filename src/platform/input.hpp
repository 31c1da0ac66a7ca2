#pragma once
// The polled input state shared by every backend. Backends turn their events
// into the calls below; the program reads it only through the queries of
// platform.hpp, each of which first lets the backend take in pending events.
//
// No press is lost: a button taken in as down counts as held for at least one
// frame period from the query that took it in, even when its release came in
// the same breath (a tap, a click sent by a remote desktop). A release taken
// in sooner is held back until the first query at or after that moment,
// which sees the button up; a new press in the meantime cancels it.
#include <array>
#include <cstdint>
#include <optional>

namespace tug {

inline constexpr int kKeyEnter = 13;
inline constexpr int kKeyEscape = 27;
inline constexpr int kKeyCount = 256;
inline constexpr int kMouseButtonCount = 3;  // 1 left, 2 right, 3 middle

// A moment on the backend's clock, in a unit of the backend's choosing.
using InputTime = std::int64_t;

// The least time a press counts as held on a clock of `unitsPerSecond`: one
// frame period, 1/60 s, rounded up to a whole unit.
constexpr InputTime HoldPeriodOn(InputTime unitsPerSecond) { return (unitsPerSecond + 59) / 60; }

class InputState {
 public:
  // The least time a press counts as held, on the clock of QueryAt: one frame
  // period there. 0, the start value, holds nothing back.
  void SetHoldPeriod(InputTime period) { holdPeriod_ = period; }
  // Starts a query at `now`, before the backend takes in its events: a
  // release held back until now or earlier happens.
  void QueryAt(InputTime now);
  // When the earliest held-back release is due: a backend that sleeps until
  // input comes must wake by then, since the answer to a query changes.
  std::optional<InputTime> NextRelease() const;

  void PointerMoved(int x, int y);
  void ButtonDown(int button);
  void ButtonUp(int button);
  // A key held down and repeating counts one hit.
  void KeyDown(int key, bool repeat);
  void KeyUp(int key);
  // Losing or regaining the focus, and opening the display, clear all key and
  // button state, held-back releases included; the pointer position stays.
  void ClearKeysAndButtons();
  // Every mouse button up at once, held-back releases included; key state
  // and the pointer stay.
  void FlushMouse();

  int MouseX() const { return x_; }
  int MouseY() const { return y_; }
  bool MouseDown(int button) const;
  // Whether any mouse button counts as held.
  bool AnyButtonDown() const;
  // Returns the key's hit count and resets it.
  int TakeKeyHits(int key);

 private:
  struct Button {
    bool down = false;
    bool releasePending = false;
    InputTime heldUntil = 0;  // an up report before this is held back
  };

  int x_ = 0, y_ = 0;
  InputTime now_ = 0;
  InputTime holdPeriod_ = 0;
  std::array<Button, kMouseButtonCount + 1> buttons_{};
  std::array<bool, kKeyCount> keysDown_{};
  std::array<int, kKeyCount> keyHits_{};
};

}  // namespace tug
