/*
 * Builds a placeholder font at compile time and hands out each glyph as a pointer to its
 * kGlyphHeight row bytes.
 */
#include "font.hpp"

#include <array>

namespace tug {
namespace {

constexpr int kGlyphCount = kLastGlyph - kFirstGlyph + 1;

constexpr std::array<std::uint8_t, kGlyphCount * kGlyphHeight> MakePlaceholderGlyphs() {
  std::array<std::uint8_t, kGlyphCount * kGlyphHeight> rows{};
  // Starts at 1, so the first glyph stays blank; the others all get the same box.
  for (int g = 1; g < kGlyphCount; ++g) {
    for (int r = 3; r < 13; ++r) rows[g * kGlyphHeight + r] = 0x7E;
  }
  return rows;
}

constexpr auto kGlyphs = MakePlaceholderGlyphs();

}  // namespace

const std::uint8_t* GlyphRows(unsigned char code) {
  if (code < kFirstGlyph || code > kLastGlyph) return nullptr;
  return &kGlyphs[(code - kFirstGlyph) * kGlyphHeight];
}

}  // namespace tug
