#pragma once
// The picture layer of a board frame: background, tracks, markers and dice.
#include <cstdint>
#include <optional>

#include "picture.hpp"

namespace tug {

// Loaded once at start-up; a picture that failed to load stays empty and is
// not drawn.
extern std::optional<Picture> backgroundPicture;
extern std::optional<Picture> trackPicture;
extern std::optional<Picture> markerPicture;

void DrawBoard();
void DrawAllDice();
void DrawDie(std::int32_t x, std::int32_t y, std::int32_t face);
void DrawPips(std::int32_t x, std::int32_t y, std::int32_t size, std::int32_t face);

}  // namespace tug
