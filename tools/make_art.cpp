// make-art: draws the default board pictures.
//
//   make-art <output folder>
//
// writes blank.PNG (the 1024 x 768 background with the buttons and the minus
// and plus zones), draw.PNG (one slider's track) and arrow.PNG (the marker)
// into the folder. The pictures are laid out for the program's fixed screen
// positions: every button and zone is drawn exactly over the rectangle that
// the program tests for clicks, since nothing else marks them on screen.
//
// Shapes are drawn with soft edges (4 x 4 samples a pixel). The program draws
// pictures masked, never blended, so the track and the marker are painted over
// a copy of the background that lies beneath them and written with a hard
// alpha: their soft edges are already mixed with what they will cover.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "../src/board/board_layout.hpp"
#include "canvas.hpp"
#include "png_file.hpp"

namespace {

// ---------------------------------------------------------------- screen layout

using namespace tug::board_layout;

constexpr int kScreenW = tug::kScreenWidth;
constexpr int kScreenH = tug::kScreenHeight;
constexpr int kRows = 5;
// The sliders' marker origin: x at value 0, and y below the track's top.
constexpr int kMarkerOriginX = 105;
constexpr int kMarkerBelowTrack = 75;
constexpr int kStops = 15;
constexpr int kGlyphW = 8;
constexpr int kGlyphH = 16;

// Inclusive pixel rectangle, as the program's hit tests give them.
struct Rect {
  int left, top, right, bottom;
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
  double CentreX() const { return (left + right + 1) / 2.0; }
  double CentreY() const { return (top + bottom + 1) / 2.0; }
};

struct Button {
  Rect rect;
  std::string_view name;
  int style;  // index into kButtonStyles
};

constexpr std::array<Button, 3> kButtons{{
    {{329, 731, 415, 766}, "Reset", 0},
    {{434, 731, 602, 766}, "Roll", 1},
    {{621, 731, 751, 766}, "Auto", 2},
}};

// The minus and plus zones of a row: their x ranges, and their y band, which
// ends at the marker's top row and reaches 24 pixels above it.
constexpr int kMinusLeft = 90, kMinusRight = 110;
constexpr int kPlusLeft = 930, kPlusRight = 950;
constexpr int kZoneHeight = 25;

Rect ZoneRect(int row, bool plus) {
  const int bottom = TrackY(row) + kMarkerBelowTrack;
  const int top = bottom - kZoneHeight + 1;
  return plus ? Rect{kPlusLeft, top, kPlusRight, bottom} : Rect{kMinusLeft, top, kMinusRight, bottom};
}

// ---------------------------------------------------------------- the pictures' own geometry

// The marker: a pointer whose tip, on its top row, sits over column kTipColumn.
// With the tip there, the stops lie as far from the minus zone as from the plus zone.
constexpr int kMarkerW = 33;
constexpr int kMarkerH = 24;
constexpr int kTipColumn = 16;

// Screen x of stop v (0..14): where the marker's tip points at that value.
double StopX(int v) { return kMarkerOriginX + kMarkerStep * v + kTipColumn + 0.5; }

// The track, in screen coordinates relative to its own top: a groove between
// the minus and plus zones, with a pin under every stop reaching down to the
// track's last row, just above the marker's tip.
constexpr int kTrackW = 880;
constexpr int kTrackH = kMarkerBelowTrack;
constexpr double kGrooveTop = 58;
constexpr double kGrooveBottom = 68;
constexpr double kGrooveLeft = kMinusRight + 3;
constexpr double kGrooveRight = kPlusLeft - 2;
constexpr int kNumberTop = 38;

// ---------------------------------------------------------------- colours

struct Colour {
  double r = 0, g = 0, b = 0;
};

Colour Mix(Colour a, Colour b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Colour Scale(Colour c, double k) { return {c.r * k, c.g * k, c.b * k}; }

constexpr Colour kFeltCentre{30, 66, 54};
constexpr Colour kFeltEdge{12, 30, 25};
constexpr Colour kBand{9, 15, 13};       // header and footer
constexpr Colour kGold{198, 160, 86};
constexpr Colour kPanel{13, 31, 26};     // under the labels, the dice and the tracks
constexpr Colour kPanelEdge{44, 86, 70};
constexpr Colour kWell{5, 12, 10};       // the recess under each die
constexpr Colour kInk{238, 228, 200};    // glyphs on buttons and zones
constexpr Colour kOutline{222, 190, 112};  // the one-pixel frame of every button and zone
constexpr Colour kDimText{96, 124, 110};

struct ButtonStyle {
  Colour top, bottom;
};

constexpr std::array<ButtonStyle, 3> kButtonStyles{{
    {{84, 92, 98}, {40, 44, 50}},    // Reset: slate
    {{186, 34, 30}, {104, 10, 10}},  // Roll: the dice's red
    {{34, 118, 132}, {12, 58, 70}},  // Auto: teal
}};

constexpr ButtonStyle kZoneStyle{{122, 94, 46}, {62, 44, 18}};

// ---------------------------------------------------------------- a layer to paint on

// Colours in 0..255 with a coverage per pixel: 0 where nothing has been
// painted, 1 where a shape covers the pixel whole.
class Layer {
 public:
  Layer(int width, int height) : w_(width), h_(height), rgb_(Size()), cover_(Size(), 0.0) {}

  int Width() const { return w_; }
  int Height() const { return h_; }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < w_ && y < h_; }
  Colour At(int x, int y) const { return rgb_[Index(x, y)]; }
  double CoverAt(int x, int y) const { return cover_[Index(x, y)]; }

  void Paint(int x, int y, Colour c, double amount) {
    if (!Contains(x, y) || amount <= 0) return;
    const std::size_t i = Index(x, y);
    rgb_[i] = Mix(rgb_[i], c, std::min(amount, 1.0));
    cover_[i] += (1 - cover_[i]) * std::min(amount, 1.0);
  }
  // Copies `source`'s colours from (x, y) on, leaving the coverage at 0: what
  // this layer will be drawn over.
  void Underlay(const Layer& source, int x, int y) {
    for (int row = 0; row < h_; ++row)
      for (int col = 0; col < w_; ++col) rgb_[Index(col, row)] = source.At(x + col, y + row);
  }

 private:
  std::size_t Size() const { return static_cast<std::size_t>(w_) * static_cast<std::size_t>(h_); }
  std::size_t Index(int x, int y) const { return static_cast<std::size_t>(y) * w_ + x; }
  int w_, h_;
  std::vector<Colour> rgb_;
  std::vector<double> cover_;
};

// ---------------------------------------------------------------- shapes

// A shape answers whether a point, in pixel-edge coordinates, lies inside it.
using Shape = std::function<bool(double, double)>;
// The colour at a point; lets one fill carry a gradient.
using Fill = std::function<Colour(double, double)>;

Fill Flat(Colour c) {
  return [c](double, double) { return c; };
}

Fill Vertical(double top, Colour upper, double bottom, Colour lower) {
  return [=](double, double y) { return Mix(upper, lower, std::clamp((y - top) / (bottom - top), 0.0, 1.0)); };
}

Shape RoundBox(double left, double top, double right, double bottom, double radius) {
  return [=](double x, double y) {
    if (x < left || x > right || y < top || y > bottom) return false;
    const double dx = std::max({left + radius - x, 0.0, x - (right - radius)});
    const double dy = std::max({top + radius - y, 0.0, y - (bottom - radius)});
    return dx * dx + dy * dy <= radius * radius;
  };
}

Shape Disc(double cx, double cy, double radius) {
  return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius; };
}

Shape Minus(Shape a, Shape b) {
  return [=](double x, double y) { return a(x, y) && !b(x, y); };
}

struct Point {
  double x, y;
};

// A convex polygon with its corners in clockwise screen order.
Shape Convex(std::vector<Point> corners) {
  return [corners](double x, double y) {
    for (std::size_t i = 0; i < corners.size(); ++i) {
      const Point a = corners[i];
      const Point b = corners[(i + 1) % corners.size()];
      if ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x) < 0) return false;
    }
    return true;
  };
}

constexpr int kSamples = 4;

// Paints `fill` over the pixels of `area` in proportion to how much of each the
// shape covers.
void Draw(Layer& layer, Rect area, const Shape& shape, const Fill& fill, double opacity = 1.0) {
  for (int y = std::max(area.top, 0); y <= std::min(area.bottom, layer.Height() - 1); ++y) {
    for (int x = std::max(area.left, 0); x <= std::min(area.right, layer.Width() - 1); ++x) {
      int inside = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx)
          inside += shape(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples) ? 1 : 0;
      if (inside == 0) continue;
      layer.Paint(x, y, fill(x + 0.5, y + 0.5), opacity * inside / (kSamples * kSamples));
    }
  }
}

// Fills whole pixels: for frames that must sit exactly on a pixel rectangle.
void FillRect(Layer& layer, Rect r, const Fill& fill) {
  for (int y = r.top; y <= r.bottom; ++y)
    for (int x = r.left; x <= r.right; ++x) layer.Paint(x, y, fill(x + 0.5, y + 0.5), 1.0);
}

Rect Grow(Rect r, int by) { return {r.left - by, r.top - by, r.right + by, r.bottom + by}; }

// ---------------------------------------------------------------- text, in the program's own font

// Draws `text` with the program's built-in font, its first cell's corner at
// (x, y), each glyph pixel a `scale` x `scale` block.
void Text(Layer& layer, std::string_view text, int x, int y, Colour c, int scale = 1) {
  static tug::Canvas scratch;
  scratch.Cls();
  scratch.SetColor(255, 255, 255);
  scratch.DrawText(text, 0, 0);
  const int width = static_cast<int>(text.size()) * kGlyphW;
  for (int row = 0; row < kGlyphH; ++row)
    for (int col = 0; col < width; ++col)
      if (scratch.Pixel(col, row) != 0)
        for (int k = 0; k < scale * scale; ++k) layer.Paint(x + col * scale + k % scale, y + row * scale + k / scale, c, 1);
}

int TextWidth(std::string_view text, int scale = 1) { return static_cast<int>(text.size()) * kGlyphW * scale; }

// Text with a dark drop shadow, doubled one pixel to the right for weight.
void BoldText(Layer& layer, std::string_view text, int x, int y, Colour c) {
  const Colour shadow{0, 0, 0};
  Text(layer, text, x + 1, y + 1, shadow);
  Text(layer, text, x + 2, y + 1, shadow);
  Text(layer, text, x, y, c);
  Text(layer, text, x + 1, y, c);
}

// ---------------------------------------------------------------- the background

// A small fixed hash: the felt's grain is the same in every run.
double Grain(int x, int y) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return (h & 0xFFFF) / 65535.0 - 0.5;
}

void DrawFelt(Layer& bg) {
  for (int y = 0; y < kScreenH; ++y) {
    for (int x = 0; x < kScreenW; ++x) {
      const double dx = (x - kScreenW / 2.0) / (kScreenW / 2.0);
      const double dy = (y - kScreenH / 2.0) / (kScreenH / 2.0);
      const double edge = std::clamp((dx * dx + dy * dy) / 2.0, 0.0, 1.0);
      const Colour c = Mix(kFeltCentre, kFeltEdge, std::sqrt(edge));
      bg.Paint(x, y, Scale(c, 1 + 0.06 * Grain(x, y)), 1);
    }
  }
}

// A dark band across the screen with a gold hairline on the side facing the board.
void DrawBand(Layer& bg, int top, int bottom, int hairlineY) {
  FillRect(bg, {0, top, kScreenW - 1, bottom}, Flat(kBand));
  FillRect(bg, {0, hairlineY, kScreenW - 1, hairlineY}, Flat(Scale(kGold, 0.7)));
}

// One slider's row: a panel under its labels, dice, track and marker, and a
// recess under each die so that the die's uncoloured corners read as round.
void DrawRowPanel(Layer& bg, int row) {
  const int top = TrackY(row);
  const Rect area{4, top - 26, kScreenW - 5, top + 103};
  Draw(bg, Grow(area, 1), RoundBox(area.left, area.top, area.right + 1, area.bottom + 1, 10), Flat(kPanelEdge));
  Draw(bg, area, RoundBox(area.left + 1, area.top + 1, area.right, area.bottom, 9), Flat(kPanel));
  for (const int dieX : {kLeftDieX, kRightDieX}) {
    const int wellTop = top + kDieBelowTrack - 4;
    const Rect well{dieX - 4, wellTop, dieX + kDieSide + 3, wellTop + kDieSide + 7};
    Draw(bg, well, RoundBox(well.left, well.top, well.right + 1, well.bottom + 1, 6),
         Vertical(well.top, kWell, well.bottom, Scale(kPanel, 0.8)));
  }
}

// A raised plate exactly over `r`: a one-pixel frame in the outline colour on
// the rectangle's edge pixels, a gradient inside and a soft shadow below.
void DrawPlate(Layer& bg, Rect r, const ButtonStyle& style) {
  const Rect shadow{r.left + 1, r.top + 2, r.right + 2, r.bottom + 2};
  Draw(bg, Grow(shadow, 1), RoundBox(shadow.left, shadow.top, shadow.right + 1, shadow.bottom + 1, 3),
       Flat({0, 0, 0}), 0.55);
  FillRect(bg, r, Flat(kOutline));
  const Rect inside = Grow(r, -1);
  FillRect(bg, inside, Vertical(inside.top, style.top, inside.bottom + 1, style.bottom));
  FillRect(bg, {inside.left, inside.top, inside.right, inside.top}, Flat(Mix(style.top, {255, 255, 255}, 0.25)));
}

void DrawButton(Layer& bg, const Button& button) {
  DrawPlate(bg, button.rect, kButtonStyles[static_cast<std::size_t>(button.style)]);
  const int x = static_cast<int>(std::lround(button.rect.CentreX())) - TextWidth(button.name) / 2;
  const int y = static_cast<int>(std::lround(button.rect.CentreY())) - kGlyphH / 2;
  BoldText(bg, button.name, x, y, kInk);
}

// A minus or plus zone: the plate and a bold sign centred on it.
void DrawZone(Layer& bg, int row, bool plus) {
  const Rect r = ZoneRect(row, plus);
  DrawPlate(bg, r, kZoneStyle);
  const int cx = (r.left + r.right) / 2;
  const int cy = (r.top + r.bottom) / 2;
  FillRect(bg, {cx - 5, cy - 1, cx + 5, cy + 1}, Flat(kInk));
  if (plus) FillRect(bg, {cx - 1, cy - 5, cx + 1, cy + 5}, Flat(kInk));
}

Layer MakeBackground() {
  Layer bg(kScreenW, kScreenH);
  DrawFelt(bg);
  DrawBand(bg, 0, 35, 36);
  DrawBand(bg, 712, kScreenH - 1, 711);
  for (int row = 0; row < kRows; ++row) {
    DrawRowPanel(bg, row);
    DrawZone(bg, row, false);
    DrawZone(bg, row, true);
  }
  for (const Button& button : kButtons) DrawButton(bg, button);
  Text(bg, "tug of dice", 20, 732, kGold, 2);
  Text(bg, "Esc quits", kScreenW - 20 - TextWidth("Esc quits"), 741, kDimText);
  return bg;
}

// ---------------------------------------------------------------- the track

constexpr Colour kGrooveDark{6, 10, 9};
constexpr Colour kGrooveLight{58, 72, 64};
constexpr Colour kBrass{214, 176, 96};
constexpr Colour kBrassDark{120, 88, 36};
constexpr Colour kLockLeft{150, 196, 236};
constexpr Colour kLockRight{240, 170, 120};

// A padlock centred on (cx, cy): a shackle ring over a rounded body.
void DrawLock(Layer& track, double cx, double cy, Colour c) {
  const Rect area{static_cast<int>(cx) - 9, static_cast<int>(cy) - 12, static_cast<int>(cx) + 9, static_cast<int>(cy) + 9};
  Draw(track, area, Minus(Disc(cx, cy - 4, 5), Disc(cx, cy - 4, 2.6)), Flat(Scale(c, 0.8)));
  Draw(track, area, RoundBox(cx - 7, cy - 3, cx + 7, cy + 7, 2), Vertical(cy - 3, c, cy + 7, Scale(c, 0.6)));
  Draw(track, area, Disc(cx, cy + 1.5, 1.6), Flat(kGrooveDark));
}

Layer MakeTrack(const Layer& bg) {
  Layer track(kTrackW, kTrackH);
  const int top = TrackY(0);
  track.Underlay(bg, kTrackX, top);
  const auto local = [](double screenX) { return screenX - kTrackX; };
  const Rect all{0, 0, kTrackW - 1, kTrackH - 1};

  // The groove, lit from above: a light lip under a dark channel.
  Draw(track, all, RoundBox(local(kGrooveLeft), kGrooveTop, local(kGrooveRight), kGrooveBottom + 1, 5),
       Flat(kGrooveLight));
  Draw(track, all, RoundBox(local(kGrooveLeft), kGrooveTop, local(kGrooveRight), kGrooveBottom, 5),
       Vertical(kGrooveTop, kGrooveDark, kGrooveBottom, Scale(kGrooveLight, 0.5)));

  const double centreY = (kGrooveTop + kGrooveBottom) / 2;
  for (int v = 0; v < kStops; ++v) {
    const double x = local(StopX(v));
    // A pin from the groove down to the track's last row, centred on the stop.
    const double pinLeft = std::floor(x) - 1;
    Draw(track, all, RoundBox(pinLeft, centreY, pinLeft + 3, kTrackH, 0), Vertical(centreY, kBrass, kTrackH, kBrassDark));
    const bool end = v == 0 || v == kStops - 1;
    const bool middle = v == kStops / 2;
    const double radius = end ? 6.5 : middle ? 4.5 : 3.2;
    Draw(track, all, Disc(x, centreY, radius + 1), Flat(kBrassDark));
    Draw(track, all, Disc(x, centreY, radius), Vertical(centreY - radius, Mix(kBrass, {255, 255, 255}, 0.3), centreY + radius, kBrass));
  }
  for (int v = 1; v < kStops - 1; ++v) {
    const std::string number = std::to_string(v);
    const int x = static_cast<int>(std::lround(local(StopX(v)))) - TextWidth(number) / 2;
    Text(track, number, x, kNumberTop, kDimText);
  }
  DrawLock(track, local(StopX(0)), 44, kLockLeft);
  DrawLock(track, local(StopX(kStops - 1)), 44, kLockRight);
  return track;
}

// ---------------------------------------------------------------- the marker

Layer MakeMarker(const Layer& bg) {
  Layer marker(kMarkerW, kMarkerH);
  marker.Underlay(bg, kMarkerOriginX + kMarkerStep * (kStops / 2), TrackY(0) + kMarkerBelowTrack);
  const double tip = kTipColumn + 0.5;
  const double w = kMarkerW;
  const double h = kMarkerH;
  const Rect all{0, 0, kMarkerW - 1, kMarkerH - 1};
  const std::vector<Point> outer{{tip, 0}, {w - 1, 12}, {w - 1, h - 1}, {1, h - 1}, {1, 12}};
  const std::vector<Point> inner{{tip, 3}, {w - 3, 13}, {w - 3, h - 3}, {3, h - 3}, {3, 13}};
  Draw(marker, all, Convex(outer), Flat(kBrassDark));
  Draw(marker, all, Convex(inner), Vertical(3, Mix(kBrass, {255, 255, 255}, 0.35), h, Scale(kBrass, 0.75)));
  return marker;
}

// ---------------------------------------------------------------- PNG output

std::uint8_t Byte(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// Writes the layer as an RGB picture, or as RGBA with alpha 255 wherever
// anything was painted and 0 elsewhere.
bool WritePng(const Layer& layer, const std::string& path, bool withAlpha) {
  const int channels = withAlpha ? 4 : 3;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(layer.Width()) * layer.Height() * channels);
  for (int y = 0; y < layer.Height(); ++y) {
    for (int x = 0; x < layer.Width(); ++x) {
      const Colour c = layer.At(x, y);
      bytes.insert(bytes.end(), {Byte(c.r), Byte(c.g), Byte(c.b)});
      if (withAlpha) bytes.push_back(layer.CoverAt(x, y) > 0.01 ? 255 : 0);
    }
  }
  return tug::WritePngFile(path, layer.Width(), layer.Height(), bytes, withAlpha, "make-art");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-art <output folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  const Layer background = MakeBackground();
  const bool ok = WritePng(background, folder + "/blank.PNG", false) &&
                  WritePng(MakeTrack(background), folder + "/draw.PNG", true) &&
                  WritePng(MakeMarker(background), folder + "/arrow.PNG", true);
  return ok ? 0 : 1;
}
