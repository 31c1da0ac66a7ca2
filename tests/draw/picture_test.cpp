/*
 * Builds PNG files in memory from lists of samples, decodes them and compares the packed pixels
 * with values worked out by hand. Small builders fill a PngFixture, EncodePng turns it into bytes,
 * and decoding gives either a Picture, with its pixels row by row in argb, or an empty optional.
 * The same builders feed the checks on interlacing, the call between rows, drawing, size limits
 * and damaged bytes. The loading tests write such bytes to disk and read them back by path.
 */
#include "picture.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "canvas.hpp"
#include "png_fixture.hpp"
#include "scratch_dir.hpp"

namespace tug {
namespace {

using testing::EncodePng;
using testing::PngChunk;
using testing::PngFixture;
using testing::ScratchDir;

// Decodes without a callback; the test that counts calls goes to DecodePng directly.
std::optional<Picture> Decode(const std::vector<std::uint8_t>& bytes) { return DecodePng(bytes); }

struct DecodeCase {
  const char* name;
  PngFixture fixture;
  std::vector<std::uint32_t> expected;  // 0xAARRGGBB per pixel
};

// Makes a picture one row high. Samples are in the file's own depth with channels interleaved, so
// there must be width times channels of them: four grey+alpha pixels take eight. A caller wanting
// more rows sets height afterwards and supplies samples to match.
PngFixture Fixture(int colourType, int bitDepth, std::vector<int> samples, int width = 4) {
  PngFixture f;
  f.width = width;
  f.height = 1;
  f.colourType = colourType;
  f.bitDepth = bitDepth;
  f.samples = std::move(samples);
  return f;
}

// The alpha list may be shorter than the palette, and PNG treats the entries past its end as
// opaque: {255, 0, 128} over four colours leaves the fourth at 0xFF.
PngFixture WithPalette(PngFixture f, std::vector<png_color> palette, std::vector<png_byte> alpha = {}) {
  f.palette = std::move(palette);
  f.paletteAlpha = std::move(alpha);
  return f;
}

// png_color_16 runs index, red, green, blue, grey, so a grey file sets the fifth member and an RGB
// file the middle three. The value is in the file's own depth: 2 in a 2-bit grey file matches the
// pixel that decodes to 0xAA.
PngFixture WithTransparent(PngFixture f, png_color_16 colour) {
  f.transparentColour = colour;
  return f;
}

// Shallow greys are stretched to the full range, so 2-bit 1 becomes 1 * 255 / 3 = 0x55, while
// 16-bit samples keep their high byte, so 0x80FF becomes 0x80. Alpha of 127 and 128 must come
// through unchanged, since drawing splits opaque from transparent between them. A transparent
// pixel keeps its colour bits, as in 0x00070707.
std::vector<DecodeCase> DecodeCases() {
  constexpr int kGrey = PNG_COLOR_TYPE_GRAY, kGreyAlpha = PNG_COLOR_TYPE_GRAY_ALPHA, kRgb = PNG_COLOR_TYPE_RGB,
                kRgba = PNG_COLOR_TYPE_RGB_ALPHA, kPalette = PNG_COLOR_TYPE_PALETTE;
  // Black comes first so that index 0 shows whether masking applies; {10, 20, 30} decodes to
  // 0x0A141E.
  const std::vector<png_color> fourColours = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {10, 20, 30}};
  // Without alpha or tRNS, exactly black is transparent; with them, black is
  // an ordinary colour and the file's own alpha rules.
  return {
      {"grey 1-bit", Fixture(kGrey, 1, {0, 1, 1, 0}), {0x00000000, 0xFFFFFFFF, 0xFFFFFFFF, 0x00000000}},
      {"grey 2-bit", Fixture(kGrey, 2, {0, 1, 2, 3}), {0x00000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF}},
      {"grey 4-bit", Fixture(kGrey, 4, {0, 1, 8, 15}), {0x00000000, 0xFF111111, 0xFF888888, 0xFFFFFFFF}},
      {"grey 8-bit", Fixture(kGrey, 8, {0, 1, 128, 255}), {0x00000000, 0xFF010101, 0xFF808080, 0xFFFFFFFF}},
      // 0x0001 is not black in the file, though its high byte is 0.
      {"grey 16-bit", Fixture(kGrey, 16, {0, 1, 0x80FF, 0xFFFF}),
       {0x00000000, 0xFF000000, 0xFF808080, 0xFFFFFFFF}},
      {"grey 8-bit with tRNS", WithTransparent(Fixture(kGrey, 8, {0, 7, 128, 255}), {0, 0, 0, 0, 7}),
       {0xFF000000, 0x00070707, 0xFF808080, 0xFFFFFFFF}},
      {"grey 2-bit with tRNS", WithTransparent(Fixture(kGrey, 2, {0, 1, 2, 3}), {0, 0, 0, 0, 2}),
       {0xFF000000, 0xFF555555, 0x00AAAAAA, 0xFFFFFFFF}},
      {"grey+alpha 8-bit", Fixture(kGreyAlpha, 8, {0, 0, 255, 127, 255, 128, 0, 255}),
       {0x00000000, 0x7FFFFFFF, 0x80FFFFFF, 0xFF000000}},
      {"grey+alpha 16-bit", Fixture(kGreyAlpha, 16, {0, 0, 0xFFFF, 0x7FFF, 0x1234, 0x8000, 0, 0xFFFF}),
       {0x00000000, 0x7FFFFFFF, 0x80121212, 0xFF000000}},
      {"RGB 8-bit", Fixture(kRgb, 8, {0, 0, 0, 1, 0, 0, 0, 0, 1, 10, 20, 30}),
       {0x00000000, 0xFF010000, 0xFF000001, 0xFF0A141E}},
      {"RGB 16-bit", Fixture(kRgb, 16, {0, 0, 0, 0x1234, 0x5678, 0x9ABC, 0, 0, 1, 0xFFFF, 0, 0}),
       {0x00000000, 0xFF12569A, 0xFF000000, 0xFFFF0000}},
      {"RGB 8-bit with tRNS", WithTransparent(Fixture(kRgb, 8, {0, 0, 0, 10, 20, 30, 10, 20, 31, 255, 255, 255}),
                                             {0, 10, 20, 30, 0}),
       {0xFF000000, 0x000A141E, 0xFF0A141F, 0xFFFFFFFF}},
      {"RGB 16-bit with tRNS", WithTransparent(Fixture(kRgb, 16, {0, 0, 0, 0x0A00, 0x1400, 0x1E00}, 2),
                                              {0, 0x0A00, 0x1400, 0x1E00, 0}),
       {0xFF000000, 0x000A141E}},
      {"RGBA 8-bit", Fixture(kRgba, 8, {0, 0, 0, 0, 1, 2, 3, 127, 4, 5, 6, 128, 0, 0, 0, 255}),
       {0x00000000, 0x7F010203, 0x80040506, 0xFF000000}},
      {"RGBA 16-bit",
       Fixture(kRgba, 16, {0, 0, 0, 0, 0x0100, 0x0200, 0x0300, 0x7FFF, 0x04FF, 0x05FF, 0x06FF, 0x8000, 0, 0, 0, 0xFFFF}),
       {0x00000000, 0x7F010203, 0x80040506, 0xFF000000}},
      {"palette 8-bit", WithPalette(Fixture(kPalette, 8, {0, 1, 2, 3}), fourColours),
       {0x00000000, 0xFFFF0000, 0xFF00FF00, 0xFF0A141E}},
      {"palette 8-bit with tRNS", WithPalette(Fixture(kPalette, 8, {0, 1, 2, 3}), fourColours, {255, 0, 128}),
       {0xFF000000, 0x00FF0000, 0x8000FF00, 0xFF0A141E}},
      {"palette 1-bit with tRNS", WithPalette(Fixture(kPalette, 1, {0, 1, 1, 0}), {{0, 0, 0}, {255, 255, 255}}, {0}),
       {0x00000000, 0xFFFFFFFF, 0xFFFFFFFF, 0x00000000}},
      {"palette 2-bit", WithPalette(Fixture(kPalette, 2, {3, 2, 1, 0}), fourColours),
       {0xFF0A141E, 0xFF00FF00, 0xFFFF0000, 0x00000000}},
      {"palette 4-bit with tRNS", WithPalette(Fixture(kPalette, 4, {3, 2, 1, 0}), fourColours, {255, 255, 127}),
       {0xFF0A141E, 0x7F00FF00, 0xFFFF0000, 0xFF000000}},
  };
}

TEST(PictureTest, EveryColourTypeAndBitDepthDecodesToMaskedArgb) {
  for (const DecodeCase& c : DecodeCases()) {
    const std::optional<Picture> picture = Decode(EncodePng(c.fixture));
    ASSERT_TRUE(picture.has_value()) << c.name;
    EXPECT_EQ(picture->width, c.fixture.width) << c.name;
    EXPECT_EQ(picture->height, 1) << c.name;
    EXPECT_EQ(picture->argb, c.expected) << c.name;
  }
}

// A picture whose samples run through every value, `channels` a pixel.
PngFixture Patterned(int width, int height, int colourType, int channels) {
  PngFixture f;
  f.width = width;
  f.height = height;
  f.colourType = colourType;
  // Because 37 is odd, 256 samples in a row are all different, and the smallest picture made here
  // has 13 * 11 * 2 = 286. Neighbouring samples always differ, so no RGB pixel is exactly black
  // and masking never touches these pictures.
  for (int i = 0; i < width * height * channels; ++i) f.samples.push_back((i * 37 + 11) % 256);
  return f;
}

// Neither 13 nor 11 is a multiple of 8, so the interlacing grid is cut off at the right and bottom
// edges.
TEST(PictureTest, InterlacedPicturesDecodeLikePlainOnes) {
  for (const int colourType : {PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_GRAY_ALPHA}) {
    const int channels = colourType == PNG_COLOR_TYPE_RGB ? 3 : 2;
    const PngFixture plain = Patterned(13, 11, colourType, channels);
    PngFixture interlaced = plain;
    interlaced.interlaced = true;
    const std::vector<std::uint8_t> bytes = EncodePng(interlaced);
    // Shows that the flag really changed the file; with equal bytes the comparison below would
    // prove nothing.
    ASSERT_NE(bytes, EncodePng(plain));
    const std::optional<Picture> fromPlain = Decode(EncodePng(plain));
    const std::optional<Picture> fromInterlaced = Decode(bytes);
    ASSERT_TRUE(fromPlain && fromInterlaced) << colourType;
    EXPECT_EQ(fromInterlaced->argb, fromPlain->argb) << colourType;
    // Spot-check one pixel against its samples.
    const int at = (5 * plain.width + 7) * channels;
    // For RGB this first sample is the red one.
    const std::uint32_t grey = static_cast<std::uint32_t>(plain.samples[at]);
    // For RGB, at is 72 * 3 = 216 and the samples are 67, 104 and 141, giving 0xFF43688D. For
    // grey+alpha, at is 144 and the samples are 219 and 0, giving 0x00DBDBDB: the colour survives
    // an alpha of zero.
    const std::uint32_t expected = channels == 3 ? 0xFF000000u | grey << 16 | plain.samples[at + 1] << 8 |
                                                       static_cast<std::uint32_t>(plain.samples[at + 2])
                                                 : static_cast<std::uint32_t>(plain.samples[at + 1]) << 24 |
                                                       grey << 16 | grey << 8 | grey;
    EXPECT_EQ(fromInterlaced->argb[5 * plain.width + 7], expected) << colourType;
  }
}

// Decoded in slices with a call between them, a picture comes out the same,
// plain or interlaced (whose seven passes each read every row); a broken one
// stops the calls and gives none.
TEST(PictureTest, DecodingCallsBetweenItsRowsAndGivesTheSamePicture) {
  for (const bool interlaced : {false, true}) {
    PngFixture f = Patterned(5, 40, PNG_COLOR_TYPE_RGB, 3);
    f.interlaced = interlaced;
    const std::vector<std::uint8_t> bytes = EncodePng(f);
    // Forty rows make 2 + 40 = 42 calls when plain and 2 + 7 * 40 = 282 when interlaced.
    int calls = 0;
    const std::optional<Picture> sliced = DecodePng(bytes, [&] { ++calls; });
    const std::optional<Picture> whole = Decode(bytes);
    ASSERT_TRUE(sliced && whole) << interlaced;
    EXPECT_EQ(sliced->argb, whole->argb) << interlaced;
    // Before the header, before the first row and after every row read,
    // every pass's rows counted.
    EXPECT_EQ(calls, 2 + (interlaced ? 7 : 1) * f.height) << interlaced;

    calls = 0;
    const std::vector<std::uint8_t> truncated(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size()) / 2);
    EXPECT_FALSE(DecodePng(truncated, [&] { ++calls; })) << interlaced;
    // Only an upper bound is checked, because how many rows come out of half a compressed stream
    // depends on how it was packed.
    EXPECT_LT(calls, 2 + (interlaced ? 7 : 1) * f.height) << interlaced;
  }
}

TEST(PictureTest, BlackMaskingLetsTheScreenShowThroughButDrawsOneOffBlack) {
  const std::optional<Picture> picture =
      Decode(EncodePng(Fixture(PNG_COLOR_TYPE_RGB, 8, {0, 0, 0, 1, 0, 0, 255, 255, 255}, 3)));
  ASSERT_TRUE(picture);
  Canvas canvas;
  canvas.SetColor(0, 0, 90);
  canvas.DrawRect(0, 0, 3, 1);
  // Not quite white, so that tinting shows: 255 * 250 / 255 = 250, or 0xFA.
  canvas.SetColor(250, 250, 250);
  canvas.DrawPicture(*picture, 0, 0);
  EXPECT_EQ(canvas.Pixel(0, 0), 0x00005Au);
  EXPECT_EQ(canvas.Pixel(1, 0), 0x000000u);  // (1, 0, 0) drawn, and tinted to 1 * 250 / 255 = 0
  EXPECT_EQ(canvas.Pixel(2, 0), 0xFAFAFAu);
  // White leaves colours as they are, so the off-black pixel now shows its own red of 1.
  canvas.SetColor(255, 255, 255);
  canvas.DrawPicture(*picture, 0, 0);
  EXPECT_EQ(canvas.Pixel(1, 0), 0x010000u);
}

std::vector<std::uint8_t> SmallPng() {
  PngFixture f = Fixture(PNG_COLOR_TYPE_RGB_ALPHA, 8, {}, 5);
  f.height = 3;
  // Sixty samples in steps of 4 end at 236, so each fits in a byte.
  for (int i = 0; i < 5 * 3 * 4; ++i) f.samples.push_back(i * 4);
  return EncodePng(f);
}

// A PNG made of the given IHDR size and the chunks of a real 1x1 picture.
std::vector<std::uint8_t> PngDeclaring(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  for (const std::uint32_t v : {width, height}) {
    // PNG stores its numbers with the highest byte first.
    for (int shift = 24; shift >= 0; shift -= 8) header.push_back(static_cast<std::uint8_t>(v >> shift));
  }
  // Bit depth 8 and grey, then compression, filter and interlace methods, all 0; they must agree
  // with the one-pixel picture whose chunks follow.
  header.insert(header.end(), {8, PNG_COLOR_TYPE_GRAY, 0, 0, 0});
  const std::vector<std::uint8_t> ihdr = PngChunk("IHDR", header);
  bytes.insert(bytes.end(), ihdr.begin(), ihdr.end());
  const std::vector<std::uint8_t> onePixel = EncodePng(Fixture(PNG_COLOR_TYPE_GRAY, 8, {200}, 1));
  // The signature is 8 bytes, and IHDR, which PNG puts first, is 25: length 4, type 4, data 13,
  // CRC 4.
  const std::size_t afterIhdr = 8 + 25;
  bytes.insert(bytes.end(), onePixel.begin() + afterIhdr, onePixel.end());
  return bytes;
}

TEST(PictureTest, SizesAreCheckedAgainstTheLimits) {
  struct Case {
    std::uint32_t width, height;
    bool accepted;
  };
  // The image data is for one pixel, so only 1x1 can be accepted here. 8193 is one past the
  // longest side, and 4001 * 4000 = 16,004,000 is over the pixel limit though both sides are
  // within theirs.
  const Case cases[] = {
      {1, 1, true},          {100000, 100000, false}, {8193, 1, false},       {1, 8193, false},
      {4001, 4000, false},   {0x7FFFFFFF, 1, false},  {0xFFFFFFFF, 1, false}, {0, 1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(PngDeclaring(c.width, c.height)).has_value(), c.accepted) << c.width << "x" << c.height;
  }
  // Pictures at the limits themselves decode.
  PngFixture wide = Fixture(PNG_COLOR_TYPE_GRAY, 1, std::vector<int>(8192, 1), 8192);
  const std::optional<Picture> widest = Decode(EncodePng(wide));
  ASSERT_TRUE(widest);
  EXPECT_EQ(widest->width, 8192);
  // Exactly 16,000,000 pixels; one bit each keeps the packed rows to 2,000,000 bytes.
  PngFixture square = Fixture(PNG_COLOR_TYPE_GRAY, 1, std::vector<int>(4000 * 4000, 1), 4000);
  square.height = 4000;
  const std::optional<Picture> largest = Decode(EncodePng(square));
  ASSERT_TRUE(largest);
  EXPECT_EQ(largest->argb.size(), 16'000'000u);
  // The last pixel is white only if decoding reached the end of the last row.
  EXPECT_EQ(largest->argb.back(), 0xFFFFFFFFu);
}

TEST(PictureTest, BrokenBytesGiveNoPicture) {
  const std::vector<std::uint8_t> good = SmallPng();
  // The failures below mean something only if the undamaged bytes decode.
  ASSERT_TRUE(Decode(good));
  // Every truncation, down to nothing at all.
  for (std::size_t length = 0; length < good.size(); ++length) {
    EXPECT_FALSE(Decode(std::vector<std::uint8_t>(good.begin(), good.begin() + length))) << length;
  }
  // A flipped bit in the header, in the image data and in the end chunk's CRC.
  for (const std::size_t at : {std::size_t{16}, std::size_t{45}, good.size() - 2}) {
    std::vector<std::uint8_t> corrupt = good;
    // Byte 16 is the top byte of the width, after the signature, chunk length and type, so the
    // flip turns 5 into 0x10000005 and also breaks the header's CRC.
    corrupt[at] ^= 0x10;
    EXPECT_FALSE(Decode(corrupt)) << "flipped byte " << at;
  }
  const std::string text = "Attack\nDefend\nMove\n";
  EXPECT_FALSE(Decode(std::vector<std::uint8_t>(text.begin(), text.end())));
  std::vector<std::uint8_t> signatureOnly(good.begin(), good.begin() + 8);
  // A correct signature followed by 192 zero bytes holds no header chunk.
  signatureOnly.resize(200, 0);
  EXPECT_FALSE(Decode(signatureOnly));
}

TEST(PictureTest, FilesLoadByProgramPathWhateverTheirName) {
  ScratchDir dir;
  ::mkdir("art", 0755);
  ScratchDir::Write("art/arrow.PNG", SmallPng());
  // PNG bytes under a text name: the content decides, not the extension.
  ScratchDir::Write("art/list.txt", SmallPng());
  const std::optional<Picture> expected = Decode(SmallPng());
  for (const char* path : {".\\art\\arrow.PNG", "art/arrow.PNG", "art\\list.txt"}) {
    const std::optional<Picture> loaded = LoadPicture(path);
    ASSERT_TRUE(loaded) << path;
    EXPECT_EQ(loaded->argb, expected->argb) << path;
  }
  // Letter case is kept, so a differently cased name is another file.
  EXPECT_FALSE(LoadPicture(".\\art\\arrow.png"));
}

TEST(PictureTest, FilesThatAreNotGoodPicturesGiveNoPicture) {
  ScratchDir dir;
  const std::vector<std::uint8_t> good = SmallPng();
  ScratchDir::Write("empty.PNG", "");
  ScratchDir::Write("short.PNG", std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 2));
  ScratchDir::Write("text.PNG", "just words\n");
  ScratchDir::Write("huge.PNG", PngDeclaring(100000, 100000));
  ::mkdir("folder.PNG", 0755);
  ::symlink("/dev/zero", "zero.PNG");
  ::mkfifo("fifo.PNG", 0644);
  // Reading zero.PNG would never reach an end, and opening fifo.PNG for reading normally waits for
  // a writer, so a loader that mishandles them may hang here instead of failing an expectation.
  for (const char* path : {"empty.PNG", "short.PNG", "text.PNG", "huge.PNG", "folder.PNG", "zero.PNG", "fifo.PNG",
                           "missing.PNG", "", "missing\\folder\\x.PNG"}) {
    EXPECT_FALSE(LoadPicture(path)) << path;
  }
  // The length is given because the literal contains a NUL: nine characters, the NUL and x make
  // 11. Without it the view would stop at short.PNG.
  EXPECT_FALSE(LoadPicture(std::string_view("short.PNG\0x", 11)));
}

}  // namespace
}  // namespace tug
