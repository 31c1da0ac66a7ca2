#pragma once
// Where the board's pictures and dice stand on the 1024 x 768 screen. Shared
// with the art generator, whose pictures are laid out for these places.
namespace tug::board_layout {

// Slider 1 is the bottom row; each row above it lies kRowStep pixels higher.
inline constexpr int kRowStep = 130;
inline constexpr int kTrackX = 49;
inline constexpr int kBottomTrackY = 600;
inline constexpr int kLeftDieX = 52;
inline constexpr int kRightDieX = 939;
inline constexpr int kDieBelowTrack = 3;
inline constexpr int kDieSide = 41;
// A marker moves this far for each step of its slider's value.
inline constexpr int kMarkerStep = 57;

// The top of the track of row `row`: 0 for slider 1 up to 4 for slider 5.
constexpr int TrackY(int row) { return kBottomTrackY - kRowStep * row; }
constexpr int DieY(int row) { return TrackY(row) + kDieBelowTrack; }

}  // namespace tug::board_layout
