/*
 * Holds the one canvas, frame recorder, input state and active backend that the free drawing and
 * input functions work on. Drawing calls go to the recorder; Flip has it end the frame, then hands
 * the canvas and the changed rectangles to the backend. Input queries first have the backend pump
 * its events into the input state. With no backend set, drawing and queries still work on the
 * canvas and the stored input, and nothing is presented.
 */
#include "platform.hpp"

#include "frame_recorder.hpp"
#include "work_aside.hpp"

namespace tug {
namespace {

Backend* activeBackend = nullptr;
bool damageTracking = true;
bool resting = true;

Canvas& CanvasStorage() {
  static Canvas canvas;
  return canvas;
}

// Frames are recorded only for a screen to show them on: without one, drawing
// goes straight to the canvas, where the caller reads it.
FrameRecorder& Recorder() {
  // The canvas is built first, as the argument, so it outlives the recorder that draws on it.
  static FrameRecorder recorder(CanvasStorage());
  return recorder;
}

// Recording depends on two settings that change separately, so UseBackend and SetDamageTracking
// both call this after their change.
void UpdateRecording() { Recorder().SetRecording(activeBackend != nullptr && damageTracking); }

// Every input query sees the events that arrived before it was asked.
InputState& FreshInput() {
  if (activeBackend != nullptr) activeBackend->PumpEvents(TheInput());
  return TheInput();
}

}  // namespace

void UseBackend(Backend* backend) {
  activeBackend = backend;
  UpdateRecording();
}

void SetDamageTracking(bool on) {
  damageTracking = on;
  UpdateRecording();
}

void SetResting(bool on) { resting = on; }

Canvas& TheCanvas() { return Recorder().HandOut(); }

InputState& TheInput() {
  static InputState input;
  return input;
}

bool OpenDisplay() {
  Recorder().ForgetShown();
  if (activeBackend == nullptr || !activeBackend->Open(TheInput())) return false;
  // A display opens black: the first frame is drawn and shown only where it
  // is not.
  Recorder().ShowingBlank();
  return true;
}

void Cls() { Recorder().Cls(); }

void Flip() {
  // The backend places the canvas before EndFrame, because a recorded frame is drawn only there;
  // Present comes last, as it needs the rectangles EndFrame returns.
  if (activeBackend != nullptr) activeBackend->PlaceCanvas(CanvasStorage());
  const std::span<const Rect> changed = Recorder().EndFrame();
  if (activeBackend != nullptr) activeBackend->Present(CanvasStorage(), changed);
}

std::int64_t RestUntilInput() {
  DoWorkSetAside();
  // Reads the input as it was last pumped: no events are taken in before this test.
  if (!resting || activeBackend == nullptr || TheInput().AnyButtonDown()) return 0;
  return activeBackend->Rest(TheInput());
}

void LetSystemRun() {
  if (activeBackend != nullptr) activeBackend->LetSystemRun();
}

void SetColor(int r, int g, int b) { Recorder().SetColor(r, g, b); }
void DrawRect(int x, int y, int w, int h) { Recorder().DrawRect(x, y, w, h); }
void DrawLine(int x1, int y1, int x2, int y2, bool lastPixel) { Recorder().DrawLine(x1, y1, x2, y2, lastPixel); }
void DrawOval(int x, int y, int w, int h) { Recorder().DrawOval(x, y, w, h); }

void DrawPicture(const Picture* picture, int x, int y) {
  if (picture != nullptr) Recorder().DrawPicture(*picture, x, y);
}

int DrawText(std::string_view text, int x, int y) { return Recorder().DrawText(text, x, y); }

int MouseX() { return FreshInput().MouseX(); }
int MouseY() { return FreshInput().MouseY(); }
bool MouseDown(int button) { return FreshInput().MouseDown(button); }
int KeyHit(int key) { return FreshInput().TakeKeyHits(key); }
void FlushMouse() { FreshInput().FlushMouse(); }

bool HitAndRelease(const HitBox& box) {
  const bool strict = box.bounds == Bounds::Strict;
  const auto after = [strict](int position, int bound) { return strict ? position > bound : position >= bound; };
  const auto before = [strict](int position, int bound) { return strict ? position < bound : position <= bound; };
  // With left 10 and right 20, Strict accepts columns 11 to 19 and Inclusive 10 to 20, the same
  // pixels as PixelsOf gives.
  const bool hit = MouseDown(kLeftButton) && after(MouseX(), box.left) && before(MouseX(), box.right) &&
                   after(MouseY(), box.top) && before(MouseY(), box.bottom);
  if (!hit) return false;
  // The body can be empty because each MouseDown pumps pending events, which is how the release
  // gets in.
  while (MouseDown(kLeftButton)) {
  }
  return true;
}

}  // namespace tug
