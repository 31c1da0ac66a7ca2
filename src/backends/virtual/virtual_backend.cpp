#include "virtual_backend.hpp"

#include <algorithm>
#include <utility>

namespace tug {

namespace {

constexpr std::size_t kPixelCount = std::size_t{kScreenWidth} * kScreenHeight;

}  // namespace

VirtualBackend::VirtualBackend(std::vector<Step> steps)
    : steps_(std::move(steps)), lastFrame_(kPixelCount, 0) {}

bool VirtualBackend::Open(InputState& input) {
  now_ = 0;
  lastPresent_ = 0;
  frames_ = 0;
  anchorTime_ = 0;
  anchorFrames_ = 0;
  restedFrames_ = 0;
  pumpsThisFrame_ = pumpsLastFrame_ = 0;
  lastChanged_.clear();
  // The opening present shows a black screen; it is not counted as a frame,
  // and like a frame that changed nothing it leaves the program free to rest.
  std::fill(lastFrame_.begin(), lastFrame_.end(), 0u);
  rest_ = RestWatch{};
  rest_.Presented(false);
  StartInput(input, kTicksPerFrame);
  return true;
}

void VirtualBackend::Present(const Canvas& canvas, std::span<const Rect> changed) {
  pumpsLastFrame_ = std::exchange(pumpsThisFrame_, 0);
  rest_.Presented(!changed.empty());
  now_ = (now_ / kTicksPerFrame + 1) * kTicksPerFrame;
  lastPresent_ = now_;
  ++frames_;
  lastChanged_.assign(changed.begin(), changed.end());
  for (const Rect& rect : changed) CopyRect(canvas, rect);
  if (onPresent) onPresent();
}

// Only what changed is copied; the rest of the kept frame is already the canvas's.
void VirtualBackend::CopyRect(const Canvas& canvas, const Rect& rect) {
  const Rect shown = ClipToScreen(rect);
  for (int row = shown.y; row < shown.y + shown.h; ++row) {
    const std::size_t start = static_cast<std::size_t>(row) * kScreenWidth + static_cast<std::size_t>(shown.x);
    std::copy_n(canvas.Data() + start, shown.w, lastFrame_.begin() + static_cast<std::ptrdiff_t>(start));
  }
}

void VirtualBackend::PumpEvents(InputState& input) {
  input.QueryAt(now_);
  ++pumpsThisFrame_;
  while (next_ < steps_.size() && Due(steps_[next_])) {
    Apply(steps_[next_], input);
    ++next_;
    anchorTime_ = now_;
    anchorFrames_ = frames_;
  }
  now_ += kTicksPerMicrosecond;
  if (onPump) onPump();
}

std::int64_t VirtualBackend::Rest(InputState&) {
  if (!rest_.MayRest() || pumpsThisFrame_ != 0) return 0;
  const std::int64_t frames = FramesBeforeNextStep();
  for (std::int64_t i = 0; i < frames; ++i) {
    now_ += kTicksPerFrame;
    lastPresent_ = now_;
    ++frames_;
    ++restedFrames_;
    if (onPresent) onPresent();
  }
  return frames;
}

std::int64_t VirtualBackend::FramesBeforeNextStep() const {
  const Step* step = PendingStep();
  if (step == nullptr) return 0;
  switch (step->kind) {
    case StepKind::Frames:
      return std::max<std::int64_t>(0, anchorFrames_ + step->amount - frames_);
    case StepKind::Wait: {
      // A frame from now on asks its questions at its blank and the
      // microseconds after it; it takes the step in if its last one comes at
      // or after the step is due.
      const Ticks lastQuestion = std::max(pumpsLastFrame_ - 1, 0) * kTicksPerMicrosecond;
      const Ticks due = anchorTime_ + step->amount * kTicksPerMillisecond;
      const Ticks ahead = due - lastQuestion - now_;
      return ahead <= 0 ? 0 : (ahead + kTicksPerFrame - 1) / kTicksPerFrame;
    }
    default:
      return 0;
  }
}

const Step* VirtualBackend::PendingStep() const {
  return next_ < steps_.size() ? &steps_[next_] : nullptr;
}

bool VirtualBackend::Due(const Step& step) const {
  switch (step.kind) {
    case StepKind::Wait:
      return now_ >= anchorTime_ + step.amount * kTicksPerMillisecond;
    case StepKind::Frames:
      return frames_ >= anchorFrames_ + step.amount;
    default:
      return true;
  }
}

void VirtualBackend::Apply(const Step& step, InputState& input) {
  const int code = static_cast<int>(step.amount);
  // Waits, frame counts and pointer motion change nothing a rest would miss.
  const bool isInput = step.kind != StepKind::Wait && step.kind != StepKind::Frames && step.kind != StepKind::Move;
  rest_.Took({.any = true, .input = isInput});
  switch (step.kind) {
    case StepKind::Wait:
    case StepKind::Frames:
      break;
    case StepKind::Move:
      input.PointerMoved(step.x, step.y);
      break;
    case StepKind::Down:
      input.ButtonDown(code);
      break;
    case StepKind::Up:
      input.ButtonUp(code);
      break;
    case StepKind::KeyDown:
      input.KeyDown(code, false);
      break;
    case StepKind::KeyRepeat:
      input.KeyDown(code, true);
      break;
    case StepKind::KeyUp:
      input.KeyUp(code);
      break;
    case StepKind::KeyHit:
      input.KeyDown(code, false);
      input.KeyUp(code);
      break;
    case StepKind::Close:
      // Taken in and ignored: nothing that the program reads changes.
      ++closeRequests_;
      break;
    case StepKind::Unfocus:
    case StepKind::Focus:
      focused_ = step.kind == StepKind::Focus;
      input.ClearKeysAndButtons();
      break;
  }
}

}  // namespace tug
