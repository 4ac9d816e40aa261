#include "ContactSheet.h"

#include <algorithm>
#include <cmath>

#include "CImageDrawItem.h"
#include "CLinearBitmapDC.h"

namespace zun::artwork {

namespace {

constexpr int32_t kPad = 6;         // units between cells and around the sheet
constexpr int32_t kMinWidth = 360;  // units
constexpr int32_t kGlyphColumns = 16;

// The stand-in palette: the colours the slots stand for in the editor (control, indicator,
// pointer, label text, hover glow), and the sheet's own greys.
struct Palette {
  CColorRamp slots[5];
  CColorRamp text;
  CColorRamp grey;
  Palette() {
    const int32_t rgb[5][3] = {
        {0x5E, 0x65, 0x72}, {0x3C, 0xA8, 0xEC}, {0xF2, 0xF3, 0xF5}, {0xB4, 0xBA, 0xC4},
        {0x62, 0xC4, 0xFF}};
    for (int i = 0; i < 5; ++i)
      CColor::buildShadeRamp(slots[i], rgb[i][0], rgb[i][1], rgb[i][2], 0.5, 1.0, 0.0);
    CColor::buildShadeRamp(text, 0xE4, 0xE7, 0xEB, 0.5, 1.0, 0.0);
    CColor::buildLinearRamp(grey, 255, 255, 255);
  }
};

const Palette& palette() {
  static const Palette p;
  return p;
}

struct Box {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // units, x1/y1 exclusive
};

int32_t floorDiv(int32_t a, int32_t b) {
  return int32_t(std::floor(double(a) / b));
}
int32_t ceilDiv(int32_t a, int32_t b) {
  return int32_t(std::ceil(double(a) / b));
}

// Cell and layers of an image, in units (stored pixels are for scale 2).
Box extentOf(const CImage& image) {
  Box b;
  bool first = true;
  for (const CImageLayer* l : image.layers) {
    if (first) {
      b.x1 = ceilDiv(l->width + l->extraWidth, 2);
      b.y1 = ceilDiv(l->height + l->extraHeight, 2);
      first = false;
    }
    if (l->width == 0 || l->height == 0) continue;
    b.x0 = std::min(b.x0, floorDiv(l->x, 2));
    b.y0 = std::min(b.y0, floorDiv(l->y, 2));
    b.x1 = std::max(b.x1, ceilDiv(l->x + l->width, 2));
    b.y1 = std::max(b.y1, ceilDiv(l->y + l->height, 2));
  }
  return b;
}

void drawImage(CLinearBitmap& canvas, CImage& image, int32_t x, int32_t y, double scale,
               const CColorRamp* fixed) {
  const CRect32 clip{0, 0, canvas.width, canvas.height};
  for (CImageLayer* l : image.layers) {
    CImageLayerData* copy = l->getScaled(scale);
    if (!copy) continue;
    const int32_t slot = l->colorSlot >= 0 && l->colorSlot < 5 ? l->colorSlot : 0;
    CImageDrawItem item;
    CImageDrawItem::init(item, copy, fixed ? fixed : &palette().slots[slot], false, 1.0);
    if (item.alpha) canvas.drawImageLayer(item, x, y, clip);
  }
}

struct Placed {
  int32_t index;
  int32_t x, y;  // units: where the image's origin goes
  Box box;
};

struct Layout {
  std::vector<Placed> images;
  int32_t width = 0, height = 0;  // units
};

Layout layoutSet(const CImageSet& set, int32_t top) {
  Layout out;
  std::vector<std::pair<int32_t, Box>> items;
  int32_t widest = 0;
  for (int32_t i : sheetImages(set)) {
    const Box b = extentOf(*set.getImage(i));
    items.push_back({i, b});
    widest = std::max(widest, b.x1 - b.x0);
  }
  out.width = std::max(kMinWidth, widest + 2 * kPad);
  int32_t x = kPad, y = top, rowHeight = 0;
  for (const auto& [index, b] : items) {
    const int32_t w = b.x1 - b.x0, h = b.y1 - b.y0;
    if (x > kPad && x + w + kPad > out.width) {
      x = kPad;
      y += rowHeight + kPad;
      rowHeight = 0;
    }
    out.images.push_back({index, x - b.x0, y - b.y0, b});
    x += w + kPad;
    rowHeight = std::max(rowHeight, h);
  }
  out.height = y + rowHeight + kPad;
  return out;
}

// Sample lines of a font sheet.
const char32_t* const kSampleLines[] = {
    U"The quick brown fox jumps over the lazy dog.",
    U"0123456789 +-12.5 dB 440 Hz 100 % [A|B] ?!",
    U"\u00C0\u00C9\u00CE\u00D5\u00DC \u00E5\u00E7\u00F1\u00FF \u0131 \u0141\u0142 \u0152\u0153 \u0393 \u03A9 \u03C0 \u2206 \u00A4 \u00B5s \u00B0 \u00B1",
};

NSView* present(CLinearBitmapDC& canvas, int32_t widthUnits, int32_t heightUnits, double scale) {
  NSView* view = NSView::alloc()->initWithFrame(NSMakeRect(0, 0, widthUnits, heightUnits));
  view->setBackingScale(scale);
  view->lockFocus();
  canvas.drawToView(view, CRect32{0, 0, canvas.width, canvas.height});
  view->unlockFocus();
  return view;
}

bool makeCanvas(CLinearBitmapDC& canvas, int32_t widthUnits, int32_t heightUnits, double scale) {
  const int32_t s = int32_t(scale);
  if (CError* e = canvas.resize(widthUnits * s, heightUnits * s, true)) {
    CError::free(e);
    return false;
  }
  canvas.placement = {0, 0, canvas.width, canvas.height};
  canvas.backingScale = scale;
  canvas.gridUnit = s;
  canvas.fillRect(CRect32{0, 0, canvas.width, canvas.height}, palette().grey, 0x1E, 1.0);
  return true;
}

// Cell size of an image in stored pixels; 0 x 0 when it is missing.
void cellOf(const CImageSet& set, int32_t i, int32_t& w, int32_t& h) {
  const CImage* image = set.getImage(i);
  w = h = 0;
  if (!image || !image->layers.count()) return;
  w = image->layers[0]->width + image->layers[0]->extraWidth;
  h = image->layers[0]->height + image->layers[0]->extraHeight;
}

// Images base..base+8 form a nine-piece frame: corners and edges line up, and the centre
// is narrower than the corners.
bool isFrame(const CImageSet& set, int32_t base) {
  int32_t w[9], h[9];
  for (int32_t i = 0; i < 9; ++i) {
    cellOf(set, base + i, w[i], h[i]);
    if (!w[i] || !h[i]) return false;
  }
  return w[6] == w[1] && w[1] == w[4] && w[7] == w[2] && w[2] == w[5] && h[6] == h[3] &&
         h[3] == h[7] && h[4] == h[0] && h[0] == h[5] && w[3] == w[8] && w[0] == w[8] &&
         h[1] == h[8] && h[2] == h[8] && w[8] < w[6];
}

// Draws image i tiled over rect (device pixels) from its origin, clipped to the rect.
void drawTiled(CLinearBitmap& canvas, CImage& image, const CRect32& r, int32_t stepX,
               int32_t stepY, double scale) {
  for (CImageLayer* l : image.layers) {
    CImageLayerData* copy = l->getScaled(scale);
    if (!copy) continue;
    const int32_t slot = l->colorSlot >= 0 && l->colorSlot < 5 ? l->colorSlot : 0;
    CImageDrawItem item;
    CImageDrawItem::init(item, copy, &palette().slots[slot], false, 1.0);
    if (!item.alpha || r.width <= 0 || r.height <= 0) continue;
    for (int32_t y = r.y; y < r.y + r.height; y += stepY > 0 ? stepY : r.height)
      for (int32_t x = r.x; x < r.x + r.width; x += stepX > 0 ? stepX : r.width)
        canvas.drawImageLayer(item, x, y, r);
  }
}

// The frame at base assembled at w x h units, its centre in the flat fill of image 5.
void drawFrame(CLinearBitmap& canvas, CImageSet& set, int32_t base, int32_t x, int32_t y,
               int32_t w, int32_t h, int32_t s) {
  int32_t cw[9], ch[9];
  for (int32_t i = 0; i < 9; ++i) {
    cellOf(set, base + i, cw[i], ch[i]);
    cw[i] = cw[i] * s / 2;
    ch[i] = ch[i] * s / 2;
  }
  const int32_t X = x * s, Y = y * s, W = w * s, H = h * s;
  const int32_t L = cw[6], T = ch[6], R = cw[7], B = ch[4];
  const CImageLayer* fill = set.getImage(base + 5)->layers[0];
  const int32_t slot = fill->colorSlot >= 0 && fill->colorSlot < 5 ? fill->colorSlot : 0;
  canvas.fillRect(CRect32{X + L, Y + T, W - L - R, H - T - B}, palette().slots[slot],
                  fill->background, 1.0);
  const double scale = s;
  auto piece = [&](int32_t i, const CRect32& r, bool tileX, bool tileY) {
    drawTiled(canvas, *set.getImage(base + i), r, tileX ? cw[i] : 0, tileY ? ch[i] : 0, scale);
  };
  piece(6, {X, Y, L, T}, false, false);
  piece(3, {X + L, Y, W - L - R, T}, true, false);
  piece(7, {X + W - R, Y, R, T}, false, false);
  piece(1, {X, Y + T, L, H - T - B}, false, true);
  piece(2, {X + W - R, Y + T, R, H - T - B}, false, true);
  piece(4, {X, Y + H - B, L, B}, false, false);
  piece(0, {X + L, Y + H - B, W - L - R, B}, true, false);
  piece(5, {X + W - R, Y + H - B, R, B}, false, false);
}

const CImageSet::CRange* rangeOf(const CImageSet& set, const char* name) {
  const auto* node = set.ranges.find(CString(name));
  return node ? &node->value : nullptr;
}

int32_t frameOf(const CImageSet::CRange* r, double t) {
  if (!r || r->last < r->first) return -1;
  return int32_t(std::lround((r->last - r->first) * std::clamp(t, 0.0, 1.0) + r->first));
}

// A knob composed at a value as the knob view draws it: the teeth style when the set has
// "KnobTeeth", the layered style when it has "BG".
void drawKnob(CLinearBitmap& canvas, CImageSet& set, int32_t x, int32_t y, double value,
              double glow, double scale) {
  std::vector<std::pair<int32_t, double>> images;  // image, opacity
  if (rangeOf(set, "KnobTeeth")) {
    const auto *S = rangeOf(set, "KnobStatic"), *T = rangeOf(set, "KnobTeeth"),
               *P = rangeOf(set, "KnobPointer"), *SC = rangeOf(set, "KnobStaticColor"),
               *L = rangeOf(set, "KnobLight");
    if (S) images.push_back({S->first, 1.0});
    const int32_t n = T->last - T->first + 1;
    if (n > 0 && P)
      images.push_back({T->first + int32_t(std::lround((P->last - P->first) * value)) % n, 1.0});
    images.push_back({frameOf(P, value), 1.0});
    if (SC) images.push_back({SC->first, 1.0});
    images.push_back({frameOf(L, value), 1.0});
  } else if (rangeOf(set, "BG")) {
    const auto* H = rangeOf(set, "Hairlines");
    if (H) images.push_back({H->first, 1.0});
    images.push_back({0, 1.0});
    if (const auto* CH = rangeOf(set, "ColorHover"); CH && glow > 0)
      images.push_back({CH->first, glow});
    const int32_t deg = int32_t(std::lround(value * 270));
    images.push_back({frameOf(rangeOf(set, "Base"), ((deg + 45) % 10) / 9.0), 1.0});
    const double q = deg / 270.0;
    images.push_back({frameOf(rangeOf(set, "LED"), q), 1.0});
    if (const auto* CO = rangeOf(set, "Color")) images.push_back({CO->first, 1.0});
    images.push_back({frameOf(rangeOf(set, "Indicator"), q), 1.0});
  }
  const CRect32 clip{0, 0, canvas.width, canvas.height};
  for (const auto& [i, opacity] : images) {
    CImage* image = set.getImage(i);
    if (!image || !image->layers.count()) continue;
    CImageLayer* l = image->layers[0];
    CImageLayerData* copy = l->getScaled(scale);
    const int32_t slot = l->colorSlot >= 0 && l->colorSlot < 5 ? l->colorSlot : 0;
    CImageDrawItem item;
    CImageDrawItem::init(item, copy, &palette().slots[slot], false, opacity);
    if (item.alpha) canvas.drawImageLayer(item, x, y, clip);
  }
}

bool isKnob(const CImageSet& set) {
  return rangeOf(set, "KnobTeeth") || rangeOf(set, "BG");
}

// Frame starts of a set: 0 and every range of nine images, when they form frames.
std::vector<int32_t> frameStarts(const CImageSet& set) {
  std::vector<int32_t> out;
  if (isFrame(set, 0)) out.push_back(0);
  for (const auto& r : set.ranges)
    if (r.value.last - r.value.first == 8 && r.value.first != 0 && isFrame(set, r.value.first))
      out.push_back(r.value.first);
  return out;
}

}  // namespace

std::vector<int32_t> sheetImages(const CImageSet& set) {
  std::vector<bool> shown(size_t(std::max(set.imageCount(), 0)), true);
  for (auto it = set.ranges.first(); it; it = CMap<CString, CImageSet::CRange>::next(it)) {
    const int32_t first = it->value.first, last = it->value.last;
    const int32_t n = last - first + 1;
    if (n <= kRunSample || first < 0 || last >= set.imageCount()) continue;
    for (int32_t i = first; i <= last; ++i) shown[size_t(i)] = false;
    for (int32_t k = 0; k < kRunSample; ++k)
      shown[size_t(first + int32_t(std::lround(double(k) * (n - 1) / (kRunSample - 1))))] = true;
  }
  std::vector<int32_t> out;
  for (int32_t i = 0; i < set.imageCount(); ++i)
    if (shown[size_t(i)] && set.getImage(i) && set.getImage(i)->layers.count()) out.push_back(i);
  return out;
}

NSView* drawContactSheet(CImageSet& set, bool font, double scale) {
  if (scale != 1.0 && scale != 2.0) return nullptr;
  const int32_t s = int32_t(scale);
  CLinearBitmapDC canvas;
  if (!font) {
    // A first row shows the set put together: each frame assembled, a knob at three values.
    struct Preview {
      int32_t base;  // frame start, or -1 for a knob
      double value;
      int32_t x, y, w, h;  // units
    };
    std::vector<Preview> previews;
    for (int32_t base : frameStarts(set)) {
      int32_t lw, th, rw, bh;
      cellOf(set, base + 6, lw, th);
      cellOf(set, base + 5, rw, bh);
      previews.push_back({base, 0, 0, 0, std::max(120, (lw + rw) / 2 + 48),
                          std::max(24, (th + bh) / 2 + 16)});
    }
    if (isKnob(set)) {
      int32_t w, h;
      cellOf(set, 0, w, h);
      for (double v : {0.0, 0.35, 1.0}) previews.push_back({-1, v, 0, 0, w / 2, h / 2});
    }
    int32_t x = kPad, rowHeight = 0;
    for (Preview& p : previews) {
      p.x = x;
      p.y = kPad;
      x += p.w + kPad;
      rowHeight = std::max(rowHeight, p.h);
    }
    const int32_t top = previews.empty() ? kPad : kPad + rowHeight + 2 * kPad;
    Layout layout = layoutSet(set, top);
    layout.width = std::max(layout.width, x);
    if (!makeCanvas(canvas, layout.width, layout.height, scale)) return nullptr;
    for (const Preview& p : previews) {
      if (p.base >= 0)
        drawFrame(canvas, set, p.base, p.x, p.y, p.w, p.h, s);
      else
        drawKnob(canvas, set, p.x * s, p.y * s, p.value, p.value == 0.35 ? 1.0 : 0.0, scale);
    }
    for (const Placed& p : layout.images) {
      const CRect32 cell{(p.x + p.box.x0) * s, (p.y + p.box.y0) * s,
                         (p.box.x1 - p.box.x0) * s, (p.box.y1 - p.box.y0) * s};
      canvas.fillRect(cell, palette().grey, 0x2A, 1.0);
      drawImage(canvas, *set.getImage(p.index), p.x * s, p.y * s, scale, nullptr);
    }
    return present(canvas, layout.width, layout.height, scale);
  }

  // Glyphs on a grid at their baselines, then the sample lines.
  const CFont& f = static_cast<const CFont&>(set);
  const int32_t ascent = int32_t(std::ceil(f.ascent)), descent = int32_t(std::ceil(f.descent));
  int32_t advance = 0;
  std::vector<int32_t> glyphs;
  for (int32_t i = 0; i < set.imageCount(); ++i)
    if (CImage* g = set.getImage(i); g && g->layers.count()) {
      glyphs.push_back(i);
      advance = std::max(advance, int32_t(std::ceil(g->layers[0]->advance / 2)));
    }
  const int32_t cellW = advance + 4, cellH = ascent + descent + 4;
  const int32_t rows = (int32_t(glyphs.size()) + kGlyphColumns - 1) / kGlyphColumns;
  const int32_t lines = int32_t(sizeof kSampleLines / sizeof kSampleLines[0]);
  const int32_t lineH = ascent + descent + 2;
  const int32_t width = std::max(kMinWidth, kGlyphColumns * cellW + 2 * kPad);
  const int32_t height = kPad + rows * cellH + kPad + lines * lineH + kPad;
  if (!makeCanvas(canvas, width, height, scale)) return nullptr;
  for (size_t k = 0; k < glyphs.size(); ++k) {
    const int32_t cx = kPad + int32_t(k % kGlyphColumns) * cellW;
    const int32_t cy = kPad + int32_t(k / kGlyphColumns) * cellH;
    drawImage(canvas, *set.getImage(glyphs[k]), (cx + 2) * s, (cy + 2 + ascent) * s, scale,
              &palette().text);
  }
  for (int32_t line = 0; line < lines; ++line) {
    double pen = kPad * scale;
    const int32_t baseline = (kPad + rows * cellH + kPad + line * lineH + ascent) * s;
    for (const char32_t* c = kSampleLines[line]; *c; ++c) {
      CImage* g = set.getImage(int32_t(*c));
      if (!g) g = set.getImage(164);
      if (!g || !g->layers.count()) continue;
      drawImage(canvas, *g, int32_t(std::lround(pen)), baseline, scale, &palette().text);
      pen += g->layers[0]->advance * scale / 2;
    }
  }
  return present(canvas, width, height, scale);
}

std::string writeContactSheet(CImageSet& set, bool font, double scale, const std::string& path) {
  NSView* view = drawContactSheet(set, font, scale);
  if (!view) return "cannot draw the sheet " + path;
  const std::string temporary = path + ".tmp";
  const bool ok = view->writePNG(temporary.c_str());
  objc_release(view);
  if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return "cannot write " + path;
  }
  return "";
}

}  // namespace zun::artwork
