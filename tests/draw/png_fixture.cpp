/*
 * Turns a PngFixture into the bytes of a PNG file held in memory. EncodePng packs the samples into
 * rows, creates the libpng structs and passes WritePng plain pointers; libpng then pushes its
 * output through AppendToVector into the result vector. A libpng error comes back from WritePng as
 * false and becomes an exception only once the structs are freed. PngChunk works apart from this
 * path: it lays out one chunk by hand and takes the checksum from zlib.
 */
#include "png_fixture.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace tug::testing {
namespace {

int ChannelCount(int colourType) {
  switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE:
      return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    case PNG_COLOR_TYPE_RGB:
      return 3;
    default:
      return 4;
  }
}

// Packs samples into PNG rows: several per byte below 8 bits (first sample
// in the high bits), big-endian at 16 bits.
std::vector<std::vector<png_byte>> PackRows(const PngFixture& f) {
  const int perRow = f.width * ChannelCount(f.colourType);
  // Rounds up to whole bytes, since a PNG row starts on a byte boundary: three grey samples of 2
  // bits are 6 bits, and (6 + 7) / 8 gives 1 byte.
  const std::size_t rowBytes = (static_cast<std::size_t>(perRow) * f.bitDepth + 7) / 8;
  std::vector<std::vector<png_byte>> rows(f.height, std::vector<png_byte>(rowBytes, 0));
  for (int y = 0; y < f.height; ++y) {
    for (int i = 0; i < perRow; ++i) {
      // Too few samples make at() throw here, before a libpng struct exists that would need
      // freeing. Surplus samples are ignored.
      const auto value = static_cast<unsigned>(f.samples.at(static_cast<std::size_t>(y) * perRow + i));
      png_byte* row = rows[y].data();
      if (f.bitDepth == 16) {
        row[2 * i] = static_cast<png_byte>(value >> 8);
        row[2 * i + 1] = static_cast<png_byte>(value);
      } else {
        const int bit = i * f.bitDepth;
        // The row must start zeroed, because samples sharing a byte are ORed in. With 2-bit
        // samples, i = 1 gives bit 2 and a shift of 8 - 2 - 2 = 4, so it lands just below the
        // first sample. At 8 bits the shift is 0.
        row[bit / 8] |= static_cast<png_byte>(value << (8 - f.bitDepth - bit % 8));
      }
    }
  }
  return rows;
}

void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
void FlushNothing(png_structp) {}

// libpng returns here by longjmp on error: no objects with destructors.
bool WritePng(png_structp png, png_infop info, const PngFixture* f, png_bytepp rows,
              std::vector<std::uint8_t>* out) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, AppendToVector, FlushNothing);
  png_set_IHDR(png, info, f->width, f->height, f->bitDepth, f->colourType,
               f->interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!f->palette.empty()) {
    png_set_PLTE(png, info, f->palette.data(), static_cast<int>(f->palette.size()));
  }
  if (!f->paletteAlpha.empty() || f->transparentColour) {
    png_color_16 colour = f->transparentColour.value_or(png_color_16{});
    png_set_tRNS(png, info, f->paletteAlpha.empty() ? nullptr : f->paletteAlpha.data(),
                 static_cast<int>(f->paletteAlpha.size()), f->transparentColour ? &colour : nullptr);
  }
  png_write_info(png, info);
  // Takes the whole picture at once and makes the Adam7 passes itself, so an interlaced fixture
  // needs the same rows as a plain one.
  png_write_image(png, rows);
  png_write_end(png, info);
  return true;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const PngFixture& fixture) {
  std::vector<std::vector<png_byte>> rows = PackRows(fixture);
  std::vector<png_bytep> rowPointers;
  // These point into the buffers of rows, which must stay alive and unresized until WritePng
  // returns.
  for (auto& row : rows) rowPointers.push_back(row.data());
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<std::uint8_t> out;
  const bool ok = WritePng(png, info, &fixture, rowPointers.data(), &out);
  png_destroy_write_struct(&png, &info);
  if (!ok) throw std::runtime_error("the PNG fixture could not be written");
  return out;
}

std::vector<std::uint8_t> PngChunk(const char type[4], const std::vector<std::uint8_t>& data) {
  // Length, type, data, CRC of type and data; numbers big-endian.
  std::vector<std::uint8_t> chunk(12 + data.size());
  const auto put32 = [](std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
  };
  put32(chunk.data(), static_cast<std::uint32_t>(data.size()));
  std::copy_n(type, 4, chunk.begin() + 4);
  std::copy(data.begin(), data.end(), chunk.begin() + 8);
  // The checksum skips the length field: it starts at offset 4 and covers data.size() + 4 bytes.
  // With no data it covers just the type and is stored at offset 8.
  put32(chunk.data() + 8 + data.size(),
        static_cast<std::uint32_t>(crc32(0, chunk.data() + 4, static_cast<uInt>(data.size() + 4))));
  return chunk;
}

}  // namespace tug::testing
