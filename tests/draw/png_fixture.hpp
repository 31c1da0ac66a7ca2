#pragma once
// Writes small PNG files in memory for the picture tests, through libpng's
// write path, in any colour type and bit depth.
#include <png.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace tug::testing {

struct PngFixture {
  int width = 1;
  int height = 1;
  int colourType = PNG_COLOR_TYPE_RGB;
  int bitDepth = 8;
  bool interlaced = false;
  // Row-major samples, every channel of every pixel, each 0..2^bitDepth-1;
  // for a palette picture one index per pixel.
  std::vector<int> samples;
  std::vector<png_color> palette;
  // The tRNS chunk: alpha per palette entry, or one transparent grey or RGB
  // value.
  std::vector<png_byte> paletteAlpha;
  std::optional<png_color_16> transparentColour;
};

std::vector<std::uint8_t> EncodePng(const PngFixture& fixture);

// A PNG chunk (length, type, data, CRC) ready to be spliced into a file.
std::vector<std::uint8_t> PngChunk(const char type[4], const std::vector<std::uint8_t>& data);

}  // namespace tug::testing
