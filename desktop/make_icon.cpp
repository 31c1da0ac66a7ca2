// make-icon: draws the program's icon, two opposed dice in the board's
// colours, and writes it at the sizes a desktop wants:
//
//   make-icon FOLDER        writes FOLDER/16x16/tugdice.png, 32x32, 48x48, 128x128
//                           and 256x256, and FOLDER/tugdice.ico for Windows
//   make-icon --web FOLDER  writes the page's icons: FOLDER/icon-32.png,
//                           icon-192.png, icon-512.png, and icon-maskable-512.png,
//                           the dice inside the middle circle that a home
//                           screen may cut the icon to, on opaque black; and
//                           apple-touch-icon.png, 180 x 180 on opaque black, for
//                           iPhone and iPad home screens
//
// The icon is drawn once at 768 x 768 with the program's own 2D layer, then
// each size is an area-weighted reduction of it, so edges come out smooth and
// the background transparent.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "canvas.hpp"
#include "png_file.hpp"

namespace {

using tug::Canvas;
using tug::Rgb;

constexpr int kMaster = 768;
constexpr std::array<int, 5> kSizes{16, 32, 48, 128, 256};
// The sizes the Windows icon holds: those its shell shows most.
constexpr std::array<int, 4> kWindowsSizes{16, 32, 48, 256};
// The page's icons: a tab's, and the two sizes a web app's manifest names.
constexpr std::array<int, 3> kWebSizes{32, 192, 512};
// A maskable icon may be cut to any shape that holds the circle of 40 % of its
// side around its middle: the dice, reduced to this share of the side, have
// their corners inside it.
constexpr int kMaskableSize = 512;
constexpr int kMaskableDice = 312;
constexpr Rgb kMaskableBackground{0, 0, 0};
// iOS shows a home-screen icon opaque (what is transparent comes out black)
// and rounds its corners: the dice clear of the rounding, on the same black.
constexpr int kAppleSize = 180;
constexpr int kAppleDice = 144;
// Painted first and never used by the drawing: what still shows it is
// transparent.
constexpr Rgb kClear{255, 0, 255};

// Pip centres in quarters of the die's side.
struct Quarter {
  int qx, qy;
};
// Three on the diagonal that the front die leaves in sight, and five.
constexpr std::array<Quarter, 3> kThree{{{3, 1}, {2, 2}, {1, 3}}};
constexpr std::array<Quarter, 5> kFive{{{1, 1}, {3, 1}, {2, 2}, {1, 3}, {3, 3}}};

struct Die {
  int x, y, side;
  std::span<const Quarter> pips;
};

// The left die behind and above, the right die in front: a pair opposed as
// on the board. The front die's rim stays inside the picture.
constexpr std::array<Die, 2> kDice{{{28, 28, 430, kThree}, {296, 296, 430, kFive}}};

constexpr Rgb kGap{40, 0, 0};        // the rim that parts the front die from the back one
constexpr Rgb kLowEdge{80, 0, 0};    // bottom and right edge
constexpr Rgb kHighEdge{200, 0, 0};  // top and left edge
constexpr Rgb kBody{150, 0, 0};
constexpr Rgb kPipShadow{90, 0, 0};
constexpr Rgb kPip{250, 250, 250};

void Use(Canvas& canvas, Rgb c) { canvas.SetColor(c.r, c.g, c.b); }

// A square with its corners rounded by a quarter of an oval each.
void RoundedSquare(Canvas& canvas, int x, int y, int side) {
  const int r = side / 6;
  canvas.DrawRect(x + r, y, side - 2 * r, side);
  canvas.DrawRect(x, y + r, side, side - 2 * r);
  for (const int cx : {x, x + side - 2 * r}) {
    for (const int cy : {y, y + side - 2 * r}) canvas.DrawOval(cx, cy, 2 * r, 2 * r);
  }
}

void DrawDie(Canvas& canvas, const Die& die, bool inFront) {
  const int edge = die.side / 24;
  if (inFront) {
    Use(canvas, kGap);
    RoundedSquare(canvas, die.x - 2 * edge, die.y - 2 * edge, die.side + 4 * edge);
  }
  Use(canvas, kLowEdge);
  RoundedSquare(canvas, die.x, die.y, die.side);
  Use(canvas, kHighEdge);
  RoundedSquare(canvas, die.x, die.y, die.side - edge);
  Use(canvas, kBody);
  RoundedSquare(canvas, die.x + edge, die.y + edge, die.side - 2 * edge);

  const int pip = die.side / 6;
  for (const auto& [colour, shift] : {std::pair{kPipShadow, edge}, std::pair{kPip, 0}}) {
    Use(canvas, colour);
    for (const Quarter& q : die.pips) {
      canvas.DrawOval(die.x + q.qx * die.side / 4 - pip / 2 + shift, die.y + q.qy * die.side / 4 - pip / 2 + shift,
                      pip, pip);
    }
  }
}

Canvas DrawMaster() {
  Canvas canvas;
  Use(canvas, kClear);
  canvas.DrawRect(0, 0, kMaster, kMaster);
  for (std::size_t i = 0; i < kDice.size(); ++i) DrawDie(canvas, kDice[i], i > 0);
  return canvas;
}

// How much of output pixel `out` (of `size` across) source pixel `in` (of
// kMaster across) covers, both measured in kMaster * size units.
std::int64_t Overlap(int in, int out, int size) {
  const std::int64_t lo = std::max<std::int64_t>(std::int64_t{in} * size, std::int64_t{out} * kMaster);
  const std::int64_t hi = std::min<std::int64_t>(std::int64_t{in + 1} * size, std::int64_t{out + 1} * kMaster);
  return std::max<std::int64_t>(hi - lo, 0);
}

// RGBA bytes of the master reduced to size x size: each pixel is the mean of
// the drawn pixels under it, weighted by how much of it they cover, with the
// covered share as alpha.
std::vector<std::uint8_t> Reduce(const Canvas& master, int size) {
  const std::int64_t whole = std::int64_t{kMaster} * kMaster;
  std::vector<std::uint8_t> rgba;
  rgba.reserve(static_cast<std::size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      std::array<std::int64_t, 3> sum{};
      std::int64_t drawn = 0;
      for (int sy = y * kMaster / size; sy < kMaster && sy * size < (y + 1) * kMaster; ++sy) {
        for (int sx = x * kMaster / size; sx < kMaster && sx * size < (x + 1) * kMaster; ++sx) {
          const Rgb c = tug::UnpackRgb(master.Pixel(sx, sy));
          if (c == kClear) continue;
          const std::int64_t weight = Overlap(sx, x, size) * Overlap(sy, y, size);
          sum[0] += weight * c.r;
          sum[1] += weight * c.g;
          sum[2] += weight * c.b;
          drawn += weight;
        }
      }
      for (const std::int64_t channel : sum) rgba.push_back(static_cast<std::uint8_t>(drawn > 0 ? channel / drawn : 0));
      rgba.push_back(static_cast<std::uint8_t>(255 * drawn / whole));
    }
  }
  return rgba;
}

// The dice reduced to `diceSize`, laid over the opaque background in the
// middle of a `size` square.
std::vector<std::uint8_t> OnBackground(const Canvas& master, int size, int diceSize) {
  const std::vector<std::uint8_t> dice = Reduce(master, diceSize);
  const int offset = (size - diceSize) / 2;
  std::vector<std::uint8_t> rgba;
  rgba.reserve(static_cast<std::size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const int dx = x - offset;
      const int dy = y - offset;
      const bool inside = dx >= 0 && dy >= 0 && dx < diceSize && dy < diceSize;
      const std::uint8_t* p = inside ? &dice[4 * (static_cast<std::size_t>(dy) * diceSize + dx)] : nullptr;
      const int alpha = p ? p[3] : 0;
      for (const int i : {0, 1, 2}) {
        const int under = i == 0 ? kMaskableBackground.r : i == 1 ? kMaskableBackground.g : kMaskableBackground.b;
        const int over = p ? p[i] : 0;
        rgba.push_back(static_cast<std::uint8_t>((over * alpha + under * (255 - alpha) + 127) / 255));
      }
      rgba.push_back(255);
    }
  }
  return rgba;
}

std::filesystem::path IconPath(const std::filesystem::path& folder, int size) {
  return folder / (std::to_string(size) + "x" + std::to_string(size)) / "tugdice.png";
}

bool WriteIcon(const Canvas& master, int size, const std::filesystem::path& folder) {
  const std::filesystem::path path = IconPath(folder, size);
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  std::vector<std::uint8_t> rgba = Reduce(master, size);
  return tug::WritePngFile(path.string(), size, size, rgba, true, "make-icon");
}

bool WriteWebIcons(const Canvas& master, const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  for (const int size : kWebSizes) {
    const std::filesystem::path path = folder / ("icon-" + std::to_string(size) + ".png");
    if (!tug::WritePngFile(path.string(), size, size, Reduce(master, size), true, "make-icon")) return false;
  }
  const std::filesystem::path path = folder / ("icon-maskable-" + std::to_string(kMaskableSize) + ".png");
  if (!tug::WritePngFile(path.string(), kMaskableSize, kMaskableSize,
                         OnBackground(master, kMaskableSize, kMaskableDice), true, "make-icon")) {
    return false;
  }
  return tug::WritePngFile((folder / "apple-touch-icon.png").string(), kAppleSize, kAppleSize,
                           OnBackground(master, kAppleSize, kAppleDice), true, "make-icon");
}

void PutLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A Windows icon file whose images are the PNG files already written: a
// header, one directory entry per image (a side of 256 is written as 0),
// then the PNG files as they are.
bool WriteWindowsIcon(const std::filesystem::path& folder) {
  constexpr std::uint32_t kHeaderBytes = 6, kEntryBytes = 16;
  std::vector<std::vector<std::uint8_t>> images;
  for (const int size : kWindowsSizes) {
    std::ifstream in(IconPath(folder, size), std::ios::binary);
    images.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (images.back().empty()) return false;
  }
  std::vector<std::uint8_t> ico;
  PutLittleEndian(ico, 0, 2);  // reserved
  PutLittleEndian(ico, 1, 2);  // an icon, not a cursor
  PutLittleEndian(ico, static_cast<std::uint32_t>(images.size()), 2);
  std::uint32_t offset = kHeaderBytes + kEntryBytes * static_cast<std::uint32_t>(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    const auto side = static_cast<std::uint32_t>(kWindowsSizes[i] % 256);
    PutLittleEndian(ico, side, 1);
    PutLittleEndian(ico, side, 1);
    PutLittleEndian(ico, 0, 2);   // no palette, reserved
    PutLittleEndian(ico, 1, 2);   // colour planes
    PutLittleEndian(ico, 32, 2);  // bits per pixel
    PutLittleEndian(ico, static_cast<std::uint32_t>(images[i].size()), 4);
    PutLittleEndian(ico, offset, 4);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const auto& image : images) ico.insert(ico.end(), image.begin(), image.end());
  std::ofstream out(folder / "tugdice.ico", std::ios::binary);
  out.write(reinterpret_cast<const char*>(ico.data()), static_cast<std::streamsize>(ico.size()));
  if (!out) std::fprintf(stderr, "make-icon: cannot write %s\n", (folder / "tugdice.ico").string().c_str());
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  const bool web = argc == 3 && std::string(argv[1]) == "--web";
  if (argc != 2 && !web) {
    std::fprintf(stderr, "usage: make-icon [--web] <output folder>\n");
    return 2;
  }
  const Canvas master = DrawMaster();
  if (web) return WriteWebIcons(master, argv[2]) ? 0 : 1;
  for (const int size : kSizes) {
    if (!WriteIcon(master, size, argv[1])) return 1;
  }
  return WriteWindowsIcon(argv[1]) ? 0 : 1;
}
