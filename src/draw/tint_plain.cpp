// The plain tinting kernel, for builds with no faster one (WebAssembly
// without SIMD, processors other than x86-64): a pixel at a time.
#include "tint.hpp"

namespace tug::tint {

void TintBlit(const Blit& blit, const PixelTint& tint, TintMode) { TintBlitPlain(blit, tint); }

// Pictures are tinted as they are drawn: a tinted copy of the background
// would add a whole screen's memory to save little time.
std::pair<const std::uint32_t*, Rgb> BlitSource(const Picture& picture, Rgb colour) {
  return OwnPixels(picture, colour);
}

}  // namespace tug::tint
