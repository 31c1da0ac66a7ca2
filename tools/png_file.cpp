/*
 * Checks that the buffer holds enough bytes for the picture, then has libpng's simplified API
 * encode and write it, reporting either failure on standard error.
 */
#include "png_file.hpp"

#include <png.h>

#include <cstdio>

namespace tug {

bool WritePngFile(const std::string& path, int width, int height, const std::vector<std::uint8_t>& bytes,
                  bool withAlpha, const char* tool) {
  const std::size_t needed = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * (withAlpha ? 4 : 3);
  // A negative side would wrap in `needed`, so the signs are tested too; surplus bytes pass and
  // are ignored.
  if (width <= 0 || height <= 0 || bytes.size() < needed) {
    std::fprintf(stderr, "%s: no picture to write to %s\n", tool, path.c_str());
    return false;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = withAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  // Row stride 0 tells libpng the rows are packed without padding, as `needed` assumes.
  if (png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr) == 0) {
    std::fprintf(stderr, "%s: cannot write %s: %s\n", tool, path.c_str(), image.message);
    return false;
  }
  return true;
}

}  // namespace tug
