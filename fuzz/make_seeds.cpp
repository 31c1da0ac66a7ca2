// make_fuzz_seeds OUT_DIR [ART_DIR]: writes the seed corpora of the fuzz
// targets. OUT_DIR/picture gets a small PNG of every colour type and bit depth
// the decoder handles (and the PNGs of ART_DIR, when given); OUT_DIR/list gets
// command list files with every kind of line end and awkward byte.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "png_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using tug::testing::PngFixture;

enum class Transparency { None, PaletteAlpha, OneColour };

struct PictureSeed {
  const char* name;
  int colourType;
  int bitDepth;
  bool interlaced;
  Transparency transparency;
};

// Odd sizes leave partial bytes at the end of low-depth rows; 9 x 7 gives
// every interlace pass some pixels.
constexpr int kSeedWidth = 9;
constexpr int kSeedHeight = 7;

constexpr PictureSeed kPictureSeeds[] = {
    {"palette1_trns", PNG_COLOR_TYPE_PALETTE, 1, false, Transparency::PaletteAlpha},
    {"palette2", PNG_COLOR_TYPE_PALETTE, 2, false, Transparency::None},
    {"palette4_trns_interlaced", PNG_COLOR_TYPE_PALETTE, 4, true, Transparency::PaletteAlpha},
    {"palette8_trns", PNG_COLOR_TYPE_PALETTE, 8, false, Transparency::PaletteAlpha},
    {"palette8", PNG_COLOR_TYPE_PALETTE, 8, false, Transparency::None},
    {"grey1", PNG_COLOR_TYPE_GRAY, 1, false, Transparency::None},
    {"grey1_interlaced", PNG_COLOR_TYPE_GRAY, 1, true, Transparency::None},
    {"grey2", PNG_COLOR_TYPE_GRAY, 2, false, Transparency::None},
    {"grey4_trns", PNG_COLOR_TYPE_GRAY, 4, false, Transparency::OneColour},
    {"grey8", PNG_COLOR_TYPE_GRAY, 8, false, Transparency::None},
    {"grey8_trns", PNG_COLOR_TYPE_GRAY, 8, false, Transparency::OneColour},
    {"grey16", PNG_COLOR_TYPE_GRAY, 16, false, Transparency::None},
    {"grey_alpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, Transparency::None},
    {"grey_alpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, Transparency::None},
    {"rgb8", PNG_COLOR_TYPE_RGB, 8, false, Transparency::None},
    {"rgb8_trns", PNG_COLOR_TYPE_RGB, 8, false, Transparency::OneColour},
    {"rgb16", PNG_COLOR_TYPE_RGB, 16, false, Transparency::None},
    {"rgb16_trns", PNG_COLOR_TYPE_RGB, 16, false, Transparency::OneColour},
    {"rgb8_interlaced", PNG_COLOR_TYPE_RGB, 8, true, Transparency::None},
    {"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, Transparency::None},
    {"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, Transparency::None},
    {"rgba8_interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, true, Transparency::None},
};

int ChannelCount(int colourType) {
  switch (colourType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    case PNG_COLOR_TYPE_RGB:
      return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return 4;
    default:
      return 1;
  }
}

PngFixture MakeFixture(const PictureSeed& seed) {
  PngFixture f;
  f.width = kSeedWidth;
  f.height = kSeedHeight;
  f.colourType = seed.colourType;
  f.bitDepth = seed.bitDepth;
  f.interlaced = seed.interlaced;
  const int levels = seed.colourType == PNG_COLOR_TYPE_PALETTE ? std::min(1 << seed.bitDepth, 16) : 1 << seed.bitDepth;
  const int channels = ChannelCount(seed.colourType);
  // A spread of values that includes 0 (pure black) and the maximum.
  for (int i = 0; i < kSeedWidth * kSeedHeight * channels; ++i) f.samples.push_back((i * 5 + i / 7) % levels);
  if (seed.colourType == PNG_COLOR_TYPE_PALETTE) {
    for (int i = 0; i < levels; ++i) {
      f.palette.push_back(png_color{static_cast<png_byte>(i * 16), static_cast<png_byte>(255 - i * 16),
                                    static_cast<png_byte>(i % 2 == 0 ? 0 : 200)});
    }
  }
  if (seed.transparency == Transparency::PaletteAlpha) {
    // Either side of the mask threshold; never more entries than the palette.
    f.paletteAlpha = {0, 255, 127, 128};
    f.paletteAlpha.resize(std::min<std::size_t>(f.paletteAlpha.size(), f.palette.size()));
  }
  if (seed.transparency == Transparency::OneColour) {
    f.transparentColour = png_color_16{0, 1, 1, 1, 1};
  }
  return f;
}

void WriteBytes(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void WritePictureSeeds(const fs::path& dir, const fs::path& artDir) {
  fs::create_directories(dir);
  for (const PictureSeed& seed : kPictureSeeds) {
    const std::vector<std::uint8_t> png = EncodePng(MakeFixture(seed));
    WriteBytes(dir / (std::string(seed.name) + ".png"),
               std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
  }
  if (artDir.empty() || !fs::is_directory(artDir)) return;
  for (const fs::directory_entry& entry : fs::directory_iterator(artDir)) {
    if (entry.is_regular_file() && entry.path().extension() == ".PNG") {
      fs::copy_file(entry.path(), dir / ("art_" + entry.path().filename().string()),
                    fs::copy_options::overwrite_existing);
    }
  }
}

struct ListSeed {
  const char* name;
  std::string bytes;
};

void WriteListSeeds(const fs::path& dir) {
  using namespace std::string_literals;
  const std::string longLine(70'000, 'x');  // longer than one read chunk
  const ListSeed seeds[] = {
      {"empty", ""},
      {"one_lf", "\n"},
      {"ten_lf", "Attack\nDefend\nMove\nHold\nRetreat\nScout\nBuild\nTrade\nRest\nSiege\n"},
      {"ten_crlf", "Attack\r\nDefend\r\nMove\r\nHold\r\nRetreat\r\nScout\r\nBuild\r\nTrade\r\nRest\r\nSiege\r\n"},
      {"lone_cr", "Attack\rDefend\rMove\r"},
      {"nul_bytes", "Att\0ack\nDe\0\0fend\n\0"s},
      {"utf8_bom", "\xEF\xBB\xBF" "caf\xC3\xA9\nna\xC3\xAFve\n\xE2\x9C\x93\n"},
      {"short_no_final_lf", "Hold"},
      {"twelve_lines", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n"},
      {"long_line", longLine + "\nshort\n"},
      {"high_bytes", "\x80\xFF\x7F\x01\x1F\n\t tab\n"},
  };
  fs::create_directories(dir);
  for (const ListSeed& seed : seeds) WriteBytes(dir / (std::string(seed.name) + ".txt"), seed.bytes);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: make_fuzz_seeds OUT_DIR [ART_DIR]\n";
    return 2;
  }
  const fs::path out = argv[1];
  WritePictureSeeds(out / "picture", argc == 3 ? fs::path(argv[2]) : fs::path());
  WriteListSeeds(out / "list");
  return 0;
}
