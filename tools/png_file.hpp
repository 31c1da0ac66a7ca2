#pragma once
// Writing 8-bit RGB or RGBA pictures as PNG files, for the project's tools
// (the program itself only reads pictures).
#include <cstdint>
#include <string>
#include <vector>

namespace tug {

// `bytes` holds the rows top to bottom, 3 bytes a pixel (RGB) or 4 (RGBA).
// On failure prints why on standard error, after `tool`, and returns false.
bool WritePngFile(const std::string& path, int width, int height, const std::vector<std::uint8_t>& bytes,
                  bool withAlpha, const char* tool);

}  // namespace tug
