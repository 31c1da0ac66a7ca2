#pragma once
// A backend with no screen whose input follows a script: each pump of the
// input events applies the next scripted event, so every query of the
// platform moves the script on by one.
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "backend.hpp"

namespace tug::testing {

struct ScriptedEvent {
  enum class Kind { kNothing, kMove, kPress, kRelease } kind = Kind::kNothing;
  int x = 0, y = 0;
};

inline ScriptedEvent MoveTo(int x, int y) { return {ScriptedEvent::Kind::kMove, x, y}; }
inline ScriptedEvent PressLeft() { return {ScriptedEvent::Kind::kPress}; }
inline ScriptedEvent ReleaseLeft() { return {ScriptedEvent::Kind::kRelease}; }

class ScriptedBackend : public Backend {
 public:
  // A press the script never releases is released after this many idle
  // pumps, so a faulty wait fails the test instead of hanging it.
  static constexpr long kIdleLimit = 1000000;

  void Add(ScriptedEvent event) { script_.push_back(event); }
  void Hold(long pumps) { script_.insert(script_.end(), pumps, ScriptedEvent{}); }
  bool ScriptDone() const { return script_.empty(); }

  long pumps = 0;
  long presents = 0;
  std::function<void()> onPump;  // runs before each event is applied

  bool Open(InputState&) override { return true; }
  void Present(const Canvas&, std::span<const Rect>) override { ++presents; }
  void PumpEvents(InputState& input) override {
    ++pumps;
    if (onPump) onPump();
    if (script_.empty()) {
      if (++idle_ == kIdleLimit) {
        ADD_FAILURE() << "input queried " << kIdleLimit << " times after the script ended";
        input.ButtonUp(1);
      }
      return;
    }
    Apply(script_.front(), input);
    script_.pop_front();
  }

 private:
  static void Apply(const ScriptedEvent& event, InputState& input) {
    switch (event.kind) {
      case ScriptedEvent::Kind::kNothing: break;
      case ScriptedEvent::Kind::kMove: input.PointerMoved(event.x, event.y); break;
      case ScriptedEvent::Kind::kPress: input.ButtonDown(1); break;
      case ScriptedEvent::Kind::kRelease: input.ButtonUp(1); break;
    }
  }

  std::deque<ScriptedEvent> script_;
  long idle_ = 0;
};

}  // namespace tug::testing
