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

// The layout of decoded rows before they become ARGB pixels: 3 or 4
// channels of 8 or 16 bits each, big-endian.
struct RowFormat {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int channels = 0;
  int bytesPerChannel = 0;
  // Whether the file has an alpha channel or transparency information; if
  // not, pure black is the transparent colour.
  bool ownAlpha = false;
};

bool SizeAcceptable(png_uint_32 width, png_uint_32 height) {
  return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         static_cast<long long>(width) * height <= kMaxPicturePixels;
}

// Asks libpng for RGB or RGBA at 8 or 16 bits per channel. 16-bit channels
// are kept here and reduced when the pixels are packed, so that the black test
// of a picture without alpha sees the file's exact values. Returns the number
// of passes over the image: 7 for an interlaced file, else 1.
int RequestTransforms(png_structp png, png_infop info, RowFormat* format) {
  const int colourType = png_get_color_type(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  const bool hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  format->ownAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || hasTransparency;
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (hasTransparency) png_set_tRNS_to_alpha(png);
  if ((colourType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return passes;
}

// Packs one decoded row as 0xAARRGGBB, taking the high byte of 16-bit channels.
void PackRow(const RowFormat& format, const png_byte* src, std::uint32_t* out) {
  const int step = format.bytesPerChannel;
  const std::size_t pixelBytes = static_cast<std::size_t>(format.channels) * step;
  for (std::uint32_t x = 0; x < format.width; ++x, src += pixelBytes) {
    const std::uint32_t r = src[0];
    const std::uint32_t g = src[step];
    const std::uint32_t b = src[2 * step];
    std::uint32_t a = 255;
    if (format.ownAlpha) {
      a = src[3 * step];
    } else if (std::all_of(src, src + pixelBytes, [](png_byte v) { return v == 0; })) {
      a = 0;
    }
    out[x] = (a << 24) | (r << 16) | (g << 8) | b;
  }
}

// Runs libpng over the bytes in `reader` and packs the rows into `picture`.
// A file read in one pass is decoded a row at a time through one buffer; an
// interlaced one needs every row at once, since each pass fills in part of
// each row. libpng reports errors by longjmp back to the setjmp below, so this
// function holds no object with a destructor; what it allocates lives in
// `rows` and `picture`, owned by the caller.
bool DecodeInto(png_structp png, png_infop info, MemoryReader* reader, std::vector<png_byte>* rows,
                Picture* picture) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, reader, ReadFromMemory);
  // Refuses absurd sizes while the header is read, before any allocation.
  png_set_user_limits(png, kMaxPictureSide, kMaxPictureSide);
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  png_read_info(png, info);
  RowFormat format;
  format.width = png_get_image_width(png, info);
  format.height = png_get_image_height(png, info);
  if (!SizeAcceptable(format.width, format.height)) return false;
  const int passes = RequestTransforms(png, info, &format);
  format.channels = png_get_channels(png, info);
  format.bytesPerChannel = png_get_bit_depth(png, info) / 8;
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  if ((format.channels != 3 && format.channels != 4) ||
      (format.bytesPerChannel != 1 && format.bytesPerChannel != 2) ||
      rowBytes != static_cast<std::size_t>(format.width) * format.channels * format.bytesPerChannel) {
    return false;
  }
  picture->width = static_cast<int>(format.width);
  picture->height = static_cast<int>(format.height);
  picture->argb.resize(static_cast<std::size_t>(format.width) * format.height);
  rows->resize(rowBytes * (passes == 1 ? 1 : format.height));
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < format.height; ++y) {
      png_bytep row = rows->data() + (passes == 1 ? 0 : rowBytes * y);
      png_read_row(png, row, nullptr);
      if (pass == passes - 1) PackRow(format, row, picture->argb.data() + std::size_t{format.width} * y);
    }
  }
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

std::optional<Picture> DecodePng(std::span<const std::uint8_t> bytes) {
  PngReader reader;
  if (reader.png == nullptr || reader.info == nullptr) return std::nullopt;
  MemoryReader memory{bytes.data(), bytes.size(), 0};
  try {
    std::vector<png_byte> rows;
    Picture picture;
    if (!DecodeInto(reader.png, reader.info, &memory, &rows, &picture)) return std::nullopt;
    return picture;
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
