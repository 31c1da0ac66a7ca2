// make_fuzz_seeds OUT_DIR [ART_DIR [SCRIPT...]]: writes the seed corpora of
// the fuzz targets. OUT_DIR/picture gets a small PNG of every colour type and
// bit depth the decoder handles (and the PNGs of ART_DIR, when given);
// OUT_DIR/list gets command list files with every kind of line end and
// awkward byte; OUT_DIR/program gets replay scripts (the SCRIPTs and the
// input sequences of the whole-program tests), each once alone and once
// followed by "#list" and ART_DIR's command list.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "png_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using tug::testing::PngFixture;

enum class Transparency { None, PaletteAlpha, OneColour };

// The name becomes the file name, so a repeated name would overwrite the earlier picture.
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

// PaletteAlpha belongs only on palette rows: MakeFixture cuts the alpha list to the palette's
// length, and it fills no palette for the other colour types.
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

// Samples per pixel. Plain grey and palette pictures share the default, since a palette pixel is
// one index, not three colours.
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

// The order of steps matters: the level count bounds both the samples and the palette, and the
// palette must be filled before the alpha list is cut to its size.
PngFixture MakeFixture(const PictureSeed& seed) {
  PngFixture f;
  f.width = kSeedWidth;
  f.height = kSeedHeight;
  f.colourType = seed.colourType;
  f.bitDepth = seed.bitDepth;
  f.interlaced = seed.interlaced;
  // Samples stay below this count, so in a palette picture each one is a valid index. Palettes
  // stop at 16 entries even at 8 bits, because their colours step by 16 and would wrap in a byte
  // after entry 15. Two bits give 4 levels, 16-bit grey gives 65536.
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
    // A one-bit palette has two entries, so only 0 and 255 remain; from two bits up all four
    // values fit.
    f.paletteAlpha.resize(std::min<std::size_t>(f.paletteAlpha.size(), f.palette.size()));
  }
  if (seed.transparency == Transparency::OneColour) {
    // The fields are palette index, red, green, blue and grey, so one value serves both grey and
    // RGB. Level 1 exists at every depth; in grey8_trns sample 50 is 250 + 7 = 257, which wraps to
    // 1 and so matches.
    f.transparentColour = png_color_16{0, 1, 1, 1, 1};
  }
  return f;
}

// Binary mode keeps line ends exactly as given on every platform, and the explicit length lets NUL
// bytes through. An existing file is replaced.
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
    // The extension must match in exact case, so a file ending in .png is passed over; subfolders
    // are not entered.
    if (entry.is_regular_file() && entry.path().extension() == ".PNG") {
      // The art_ prefix keeps copies apart from the generated names. Without the overwrite option
      // copy_file would throw on a second run into the same folder.
      fs::copy_file(entry.path(), dir / ("art_" + entry.path().filename().string()),
                    fs::copy_options::overwrite_existing);
    }
  }
}

// A named byte string, used for both command lists and replay scripts. The contents are a
// std::string, not a C string, so that they can hold NUL bytes.
struct ListSeed {
  const char* name;
  std::string bytes;
};

void WriteListSeeds(const fs::path& dir) {
  using namespace std::string_literals;
  const std::string longLine(70'000, 'x');  // longer than one read chunk
  // The s suffix on nul_bytes keeps all 18 bytes; as a plain literal it would end after Att. The
  // utf8_bom literal is split because c, a and f are hex digits and would otherwise extend the
  // escape before them.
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

// The kinds of input sequence that the whole-program tests drive: leaving
// the title every way, clicks on every button and zone, holds, drags, presses
// off the screen, focus changes and close requests, Escape on both screens.
const ListSeed kProgramSeeds[] = {
    {"title_enter_escape", "frames 2\nkey enter\nframes 1\nkey escape\n"},
    {"title_right_button", "frames 2\ndown 2\nframes 1\nup 2\nframes 2\n"},
    {"title_middle_button", "down 3\nframes 3\nup 3\nframes 1\n"},
    {"escape_on_title", "key escape\nframes 2\nkey enter\nframes 10\n"},
    {"roll_twice", "frames 2\nkey enter\nmove 518 748\nframes 1\ndown 1\nwait 100\nup 1\nframes 1\n"
                   "down 1\nwait 100\nup 1\nframes 2\nkey escape\n"},
    {"auto_then_reset", "frames 2\nkey enter\nmove 686 748\nframes 1\ndown 1\nwait 50\nup 1\nframes 1\n"
                        "move 372 748\ndown 1\nwait 50\nup 1\nframes 2\n"},
    {"zones", "frames 2\nkey enter\nmove 100 663\nframes 1\ndown 1\nup 1\nframes 1\nmove 940 143\n"
              "down 1\nup 1\nframes 1\nmove 90 131\ndown 1\nup 1\nframes 1\nmove 950 675\ndown 1\nup 1\nframes 2\n"},
    {"drag_into_auto", "frames 2\nkey enter\nmove 500 500\nframes 1\ndown 1\nframes 2\nmove 680 750\n"
                       "wait 50\nup 1\nframes 1\n"},
    {"held_with_escape", "frames 2\nkey enter\nmove 500 750\nframes 1\ndown 1\nwait 300\nkey escape\n"
                         "wait 200\nup 1\nframes 1\n"},
    {"bounds", "frames 2\nkey enter\nmove 433 750\ndown 1\nup 1\nframes 1\nmove 603 750\ndown 1\nup 1\n"
               "frames 1\nmove 500 730\ndown 1\nup 1\nframes 1\nmove 500 767\ndown 1\nup 1\nframes 1\n"},
    {"off_screen", "move -32768 32767\ndown 1\nframes 1\nup 1\nframes 1\nmove 32767 -32768\ndown 1\n"
                   "up 1\nframes 1\nmove 1024 768\ndown 1\nup 1\nframes 1\nmove -1 -1\nframes 1\n"},
    {"focus_and_close", "close\nframes 2\nkey enter\nunfocus\nframes 2\nfocus\nkey enter\nframes 1\n"
                        "move 500 750\ndown 1\nclose\nunfocus\nframes 1\nkey escape\nfocus\nframes 2\n"},
};

// Writes the script alone and, when there is a list, a second file with the list behind the
// marker. The marker begins its own line only if the script ends in a newline, as every built-in
// script does.
void WriteProgramSeed(const fs::path& dir, const std::string& name, const std::string& script,
                      const std::string& list) {
  WriteBytes(dir / (name + ".script"), script);
  if (!list.empty()) WriteBytes(dir / (name + "_list.script"), script + "#list\n" + list);
}

void WriteProgramSeeds(const fs::path& dir, const fs::path& artDir, const std::vector<fs::path>& scripts) {
  fs::create_directories(dir);
  // Stays empty when no art folder was given or its list.txt cannot be opened; then only the plain
  // scripts are written.
  std::string list;
  if (!artDir.empty()) {
    std::ifstream in(artDir / "list.txt", std::ios::binary);
    list.assign(std::istreambuf_iterator<char>(in), {});
  }
  for (const ListSeed& seed : kProgramSeeds) WriteProgramSeed(dir, seed.name, seed.bytes, list);
  for (const fs::path& script : scripts) {
    std::ifstream in(script, std::ios::binary);
    // stem() drops folder and extension, so a/walk.txt and b/walk.txt both become file_walk and
    // the later one replaces the earlier. The prefix keeps them apart from the built-in names.
    WriteProgramSeed(dir, "file_" + script.stem().string(), std::string(std::istreambuf_iterator<char>(in), {}), list);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: make_fuzz_seeds OUT_DIR [ART_DIR [SCRIPT...]]\n";
    return 2;
  }
  const fs::path out = argv[1];
  const fs::path artDir = argc >= 3 ? fs::path(argv[2]) : fs::path();
  WritePictureSeeds(out / "picture", artDir);
  WriteListSeeds(out / "list");
  // With argc 2 the start is held at argv + 2, giving an empty range instead of one that begins
  // past its end; with argc 5 the range holds argv[3] and argv[4].
  WriteProgramSeeds(out / "program", artDir, std::vector<fs::path>(argv + std::min(argc, 3), argv + argc));
  return 0;
}
