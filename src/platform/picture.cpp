#include "picture.hpp"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "regular_file.hpp"

namespace tug {
namespace {

// A file larger than this cannot hold a picture we would accept (the largest,
// 16 million pixels of 16-bit RGBA, is 128 MiB before compression).
constexpr std::uint64_t kMaxPictureFileBytes = 256ull * 1024 * 1024;
// Bound on what libpng may allocate for any one ancillary chunk.
constexpr png_alloc_size_t kMaxChunkBytes = 8 * 1024 * 1024;

struct MemoryReader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t position;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
  auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
  if (count == 0) return;
  if (count > reader->size - reader->position) png_error(png, "truncated");
  std::memcpy(out, reader->data + reader->position, count);
  reader->position += count;
}

// Failures become "no picture"; nothing is printed.
[[noreturn]] void OnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnPngWarning(png_structp, png_const_charp) {}

// Owns the libpng read structures for every way out of the decoder.
struct PngReader {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  PngReader() = default;
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;
  ~PngReader() { png_destroy_read_struct(&png, &info, nullptr); }
};

// The decoded rows before they become ARGB pixels: 3 or 4 channels of 8 or
// 16 bits each, big-endian.
struct DecodedRows {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int channels = 0;
  int bytesPerChannel = 0;
  // Whether the file has an alpha channel or transparency information; if
  // not, pure black is the transparent colour.
  bool ownAlpha = false;
  std::vector<png_byte> bytes;
  std::vector<png_bytep> rows;
};

bool SizeAcceptable(png_uint_32 width, png_uint_32 height) {
  return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         static_cast<long long>(width) * height <= kMaxPicturePixels;
}

// Asks libpng for RGB or RGBA at 8 or 16 bits per channel. 16-bit channels
// are kept here and reduced when the pixels are packed, so that the black test
// of a picture without alpha sees the file's exact values.
void RequestTransforms(png_structp png, png_infop info, DecodedRows* out) {
  const int colourType = png_get_color_type(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  const bool hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  out->ownAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || hasTransparency;
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (hasTransparency) png_set_tRNS_to_alpha(png);
  if ((colourType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
}

// Runs libpng over the bytes in `reader`. libpng reports errors by longjmp
// back to the setjmp below, so this function holds no object with a
// destructor; everything it allocates lives in `out`, owned by the caller.
bool DecodeRows(png_structp png, png_infop info, MemoryReader* reader, DecodedRows* out) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, reader, ReadFromMemory);
  // Refuses absurd sizes while the header is read, before any allocation.
  png_set_user_limits(png, kMaxPictureSide, kMaxPictureSide);
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  png_read_info(png, info);
  out->width = png_get_image_width(png, info);
  out->height = png_get_image_height(png, info);
  if (!SizeAcceptable(out->width, out->height)) return false;
  RequestTransforms(png, info, out);
  out->channels = png_get_channels(png, info);
  out->bytesPerChannel = png_get_bit_depth(png, info) / 8;
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  if ((out->channels != 3 && out->channels != 4) || (out->bytesPerChannel != 1 && out->bytesPerChannel != 2) ||
      rowBytes != static_cast<std::size_t>(out->width) * out->channels * out->bytesPerChannel) {
    return false;
  }
  out->bytes.resize(rowBytes * out->height);
  out->rows.resize(out->height);
  for (png_uint_32 y = 0; y < out->height; ++y) out->rows[y] = out->bytes.data() + rowBytes * y;
  png_read_image(png, out->rows.data());
  png_read_end(png, nullptr);
  return true;
}

// Packs decoded rows as 0xAARRGGBB, taking the high byte of 16-bit channels.
Picture PackPixels(const DecodedRows& rows) {
  Picture picture;
  picture.width = static_cast<int>(rows.width);
  picture.height = static_cast<int>(rows.height);
  picture.argb.resize(static_cast<std::size_t>(rows.width) * rows.height);
  const std::size_t pixelBytes = static_cast<std::size_t>(rows.channels) * rows.bytesPerChannel;
  const png_byte* src = rows.bytes.data();
  for (std::uint32_t& pixel : picture.argb) {
    const std::uint32_t r = src[0];
    const std::uint32_t g = src[rows.bytesPerChannel];
    const std::uint32_t b = src[2 * rows.bytesPerChannel];
    std::uint32_t a = 255;
    if (rows.ownAlpha) {
      a = src[3 * rows.bytesPerChannel];
    } else if (std::all_of(src, src + pixelBytes, [](png_byte v) { return v == 0; })) {
      a = 0;
    }
    pixel = (a << 24) | (r << 16) | (g << 8) | b;
    src += pixelBytes;
  }
  return picture;
}

}  // namespace

std::optional<Picture> DecodePng(std::span<const std::uint8_t> bytes) {
  PngReader reader;
  if (reader.png == nullptr || reader.info == nullptr) return std::nullopt;
  MemoryReader memory{bytes.data(), bytes.size(), 0};
  try {
    DecodedRows rows;
    if (!DecodeRows(reader.png, reader.info, &memory, &rows)) return std::nullopt;
    return PackPixels(rows);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

std::optional<Picture> LoadPicture(std::string_view path) {
  const std::optional<std::vector<std::uint8_t>> bytes = ReadRegularFile(path, kMaxPictureFileBytes);
  if (!bytes) return std::nullopt;
  return DecodePng(*bytes);
}

}  // namespace tug
