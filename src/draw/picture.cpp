#include "picture.hpp"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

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

// Where a decoding stands between its calls into libpng: the format of its
// rows, the rows read so far and the pixels packed from them.
struct Decoding {
  RowFormat format;
  int passes = 1;
  std::size_t rowBytes = 0;
  std::vector<png_byte> rows;
  Picture picture;
  int pass = 0;         // the pass of the next row to read
  png_uint_32 row = 0;  // the next row to read in that pass

  bool RowsLeft() const { return pass < passes; }
  // Makes room for every pixel without touching it: the pixels grow a row at
  // a time as the rows are packed (MakeRoomForRow), so that a row's memory
  // is first touched when its row is decoded, not all at once before the
  // first row (a first touch is slow in a browser, and the decoding may be
  // done in slices).
  void MakeRoom() { picture.argb.reserve(static_cast<std::size_t>(format.width) * format.height); }
  // Grows the pixels by the next row where it is packed (the last pass packs
  // the rows in order), within the room made.
  void MakeRoomForRow() {
    if (pass == passes - 1) picture.argb.resize(std::size_t{format.width} * (row + 1));
  }
};

// Each function below that calls libpng holds its own setjmp: libpng reports
// errors by longjmp back to the latest one, so these functions hold no object
// with a destructor. What they allocate lives in the Decoding, owned by the
// caller. They are kept out of line, so that the setjmp stays in them: the
// web build guards every call made in a function that holds one (a detour
// through the page's script), and the caller may suspend the program, which
// such a function cannot.

// Reads the header and makes room for the rows read; false for a picture that
// cannot be had.
[[gnu::noinline]] bool BeginDecoding(png_structp png, png_infop info, MemoryReader* reader, Decoding* d) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, reader, ReadFromMemory);
  // Refuses absurd sizes while the header is read, before any allocation.
  png_set_user_limits(png, kMaxPictureSide, kMaxPictureSide);
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  png_read_info(png, info);
  RowFormat& format = d->format;
  format.width = png_get_image_width(png, info);
  format.height = png_get_image_height(png, info);
  if (!SizeAcceptable(format.width, format.height)) return false;
  d->passes = RequestTransforms(png, info, &format);
  format.channels = png_get_channels(png, info);
  format.bytesPerChannel = png_get_bit_depth(png, info) / 8;
  d->rowBytes = png_get_rowbytes(png, info);
  if ((format.channels != 3 && format.channels != 4) ||
      (format.bytesPerChannel != 1 && format.bytesPerChannel != 2) ||
      d->rowBytes != static_cast<std::size_t>(format.width) * format.channels * format.bytesPerChannel) {
    return false;
  }
  d->picture.width = static_cast<int>(format.width);
  d->picture.height = static_cast<int>(format.height);
  // A file read in one pass is decoded a row at a time through one buffer; an
  // interlaced one needs every row at once, since each pass fills in part of
  // each row.
  d->rows.resize(d->rowBytes * (d->passes == 1 ? 1 : format.height));
  return true;
}

// Reads the next row, packing it in the last pass.
void ReadRow(png_structp png, Decoding* d) {
  const RowFormat& format = d->format;
  png_bytep row = d->rows.data() + (d->passes == 1 ? 0 : d->rowBytes * d->row);
  png_read_row(png, row, nullptr);
  if (d->pass == d->passes - 1) PackRow(format, row, d->picture.argb.data() + std::size_t{format.width} * d->row);
  if (++d->row == format.height) {
    d->row = 0;
    ++d->pass;
  }
}

// Reads the next row; false when the file fails.
[[gnu::noinline]] bool ReadNextRow(png_structp png, Decoding* d) {
  if (setjmp(png_jmpbuf(png))) return false;
  ReadRow(png, d);
  return true;
}

[[gnu::noinline]] bool EndDecoding(png_structp png) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

std::optional<Picture> DecodePng(std::span<const std::uint8_t> bytes, const std::function<void()>& betweenRows) {
  PngReader reader;
  if (reader.png == nullptr || reader.info == nullptr) return std::nullopt;
  MemoryReader memory{bytes.data(), bytes.size(), 0};
  // Called after every row (a row of a whole-screen picture takes up to a
  // millisecond on a slow phone), and before the header and the first row:
  // in the web build, code run for the first time is compiled then, which
  // takes as long as many rows. Called outside every setjmp above: it may
  // suspend the program (in the web build), which a function that holds a
  // setjmp cannot.
  const auto between = [&betweenRows] {
    if (betweenRows) betweenRows();
  };
  try {
    Decoding decoding;
    between();
    if (!BeginDecoding(reader.png, reader.info, &memory, &decoding)) return std::nullopt;
    decoding.MakeRoom();
    between();
    while (decoding.RowsLeft()) {
      decoding.MakeRoomForRow();
      if (!ReadNextRow(reader.png, &decoding)) return std::nullopt;
      between();
    }
    if (!EndDecoding(reader.png)) return std::nullopt;
    return std::move(decoding.picture);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

std::optional<Picture> LoadPicture(std::string_view path, const std::function<void()>& betweenRows) {
  const std::optional<std::vector<std::uint8_t>> bytes = ReadRegularFile(path, kMaxPictureFileBytes);
  if (!bytes) return std::nullopt;
  return DecodePng(*bytes, betweenRows);
}

}  // namespace tug
