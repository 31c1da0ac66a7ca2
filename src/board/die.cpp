#include <array>
#include <span>

#include "board.hpp"
#include "canvas.hpp"
#include "platform.hpp"

namespace tug {
namespace {

struct Offset {
  int dx;
  int dy;
};

struct Segment {
  Offset from;
  Offset to;
};

// One ring of the bevel: a colour and the two edges drawn in it. Each ring is
// drawn over the one before, so the order decides the shared pixels.
struct BevelRing {
  Rgb colour;
  std::array<Segment, 2> edges;
};

constexpr Rgb kBodyColour{150, 0, 0};
constexpr Offset kBodyCorner{1, 1};
constexpr int kBodySide = 38;

// The edges run from 1 to 39 only, so the die's four corner pixels are never
// written and the die reads as slightly rounded over whatever lies beneath.
constexpr std::array<BevelRing, 4> kBevel{{
    {{130, 0, 0}, {{{{1, 0}, {39, 0}}, {{0, 1}, {0, 39}}}}},      // outer top and left
    {{200, 0, 0}, {{{{1, 1}, {39, 1}}, {{1, 1}, {1, 39}}}}},      // inner top and left
    {{100, 0, 0}, {{{{39, 1}, {39, 39}}, {{1, 39}, {39, 39}}}}},  // inner bottom and right
    {{80, 0, 0}, {{{{1, 40}, {39, 40}}, {{40, 1}, {40, 39}}}}},   // outer bottom and right
}};

// Each pip is three circles: a shadow, a rim shifted one pixel down and right,
// and the smaller white face on the rim's corner. Every layer is drawn for all
// pips before the next, so no pip's shadow falls on another pip's face.
struct PipLayer {
  Rgb colour;
  int shift;
  int size;
};

constexpr std::array<PipLayer, 3> kPipLayers{{
    {{90, 0, 0}, 0, 8},
    {{190, 0, 0}, 1, 8},
    {{250, 250, 250}, 1, 7},
}};

// Pip boxes per face, in drawing order. Face 6 sits on rows 3, 15 and 28 so
// that its three pairs spread over the face.
constexpr std::array<Offset, 1> kFace1{{{15, 15}}};
constexpr std::array<Offset, 2> kFace2{{{5, 5}, {25, 25}}};
constexpr std::array<Offset, 3> kFace3{{{5, 5}, {15, 15}, {25, 25}}};
constexpr std::array<Offset, 4> kFace4{{{5, 5}, {25, 5}, {5, 25}, {25, 25}}};
constexpr std::array<Offset, 5> kFace5{{{5, 5}, {25, 5}, {5, 25}, {25, 25}, {15, 15}}};
constexpr std::array<Offset, 6> kFace6{{{5, 3}, {25, 3}, {5, 28}, {25, 28}, {25, 15}, {5, 15}}};

constexpr std::array<std::span<const Offset>, 6> kPipLayout{kFace1, kFace2, kFace3, kFace4, kFace5, kFace6};

// No pips for a face outside 1..6.
std::span<const Offset> PipsOf(std::int32_t face) {
  if (face < 1 || face > static_cast<std::int32_t>(kPipLayout.size())) return {};
  return kPipLayout[static_cast<std::size_t>(face - 1)];
}

void UseColour(Rgb colour) { SetColor(colour.r, colour.g, colour.b); }

}  // namespace

void DrawDie(std::int32_t x, std::int32_t y, std::int32_t face) {
  UseColour(kBodyColour);
  DrawRect(x + kBodyCorner.dx, y + kBodyCorner.dy, kBodySide, kBodySide);
  for (const BevelRing& ring : kBevel) {
    UseColour(ring.colour);
    for (const Segment& edge : ring.edges) {
      DrawLine(x + edge.from.dx, y + edge.from.dy, x + edge.to.dx, y + edge.to.dy, true);
    }
  }
  // The last layer's colour, (250, 250, 250), stays in effect for whatever is
  // drawn next, even when the face has no pips.
  for (const PipLayer& layer : kPipLayers) {
    UseColour(layer.colour);
    DrawPips(x + layer.shift, y + layer.shift, layer.size, face);
  }
}

void DrawPips(std::int32_t x, std::int32_t y, std::int32_t size, std::int32_t face) {
  for (const Offset& pip : PipsOf(face)) DrawOval(x + pip.dx, y + pip.dy, size, size);
}

}  // namespace tug
