#pragma once
// The built-in 8 x 16 bitmap font for the character codes 32 to 127.
#include <cstdint>

namespace tug {

inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 16;
inline constexpr int kFirstGlyph = 32;
inline constexpr int kLastGlyph = 127;

// Whether `code` has a glyph; one without is skipped and takes no room.
inline constexpr bool HasGlyph(unsigned char code) { return code >= kFirstGlyph && code <= kLastGlyph; }

// The 16 rows of the glyph for `code`, top row first, leftmost pixel in the
// high bit; nullptr for a code without a glyph (it is skipped and takes no room).
const std::uint8_t* GlyphRows(unsigned char code);

}  // namespace tug
