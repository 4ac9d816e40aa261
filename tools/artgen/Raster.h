#pragma once

// Drawing helpers of artgen: a cairo canvas in "shade" space (grey level = shade index of
// the layer's colour ramp, alpha = coverage), cut into stored layers of 2 bytes (shade,
// alpha) or 4 bytes (blue, green, red, alpha), and an image set under construction.

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "CImageSet.h"

namespace artgen {

// An ARGB canvas in pixels at scale 2.
class Canvas {
public:
  Canvas(int32_t width, int32_t height);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  cairo_t* cr() const { return m_cr; }
  int32_t width() const { return m_width; }
  int32_t height() const { return m_height; }
  // Pixel (x, y) unpremultiplied: blue, green, red, alpha.
  void pixel(int32_t x, int32_t y, uint8_t out[4]) const;
  // Blurs the alpha (and premultiplied colour) with three box passes of the radius.
  void blur(int32_t radius);

private:
  int32_t m_width, m_height;
  cairo_surface_t* m_surface;
  cairo_t* m_cr;
};

// Grey source of a shade (0..255) at an alpha.
void shade(cairo_t* cr, double shadeIndex, double alpha = 1.0);
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r);

// A layer cut from a canvas: the rectangle (x, y, w, h) of the canvas becomes a block
// placed at (x - originX, y - originY) in an image cell of cellWidth x cellHeight. With
// crop the block shrinks to its pixels that are not fully transparent.
struct LayerCut {
  int32_t slot = 0;
  int32_t bytesPerPixel = 2;
  int32_t x = 0, y = 0, w = 0, h = 0;
  int32_t originX = 0, originY = 0;
  int32_t cellWidth = 0, cellHeight = 0;
  bool crop = false;
};

class SetBuilder {
public:
  explicit SetBuilder(zun::CImageSet& set) : m_set(set) {}
  // Adds image index from cuts of canvases (one layer per cut, bottom first).
  void image(int32_t index, const std::vector<std::pair<const Canvas*, LayerCut>>& layers);
  void range(const char* name, int32_t first, int32_t last);
  // A whole canvas as a single-layer image with its cell the canvas.
  void picture(int32_t index, const Canvas& c, int32_t slot, int32_t bytesPerPixel = 2,
               bool crop = false);
  zun::CImageSet& set() { return m_set; }

private:
  zun::CImageSet& m_set;
};

// A nine-piece frame at images base..base+8 (0 bottom, 1 left, 2 right, 3 top, 4 bottom
// left, 5 bottom right, 6 top left, 7 top right, 8 centre): draw paints the whole frame
// into a canvas of (left + right + 4) x (top + bottom + 4) pixels whose middle rows and
// columns are uniform, and the pieces are cut from it.
void ninePiece(SetBuilder& b, int32_t base, int32_t left, int32_t top, int32_t right,
               int32_t bottom, const std::function<void(cairo_t*, double w, double h)>& draw,
               int32_t slot = 0, int32_t blur = 0);

// Deterministic pseudo-random numbers for textures.
class Random {
public:
  explicit Random(uint32_t seed) : m_state(seed) {}
  uint32_t next() {
    m_state = m_state * 1664525u + 1013904223u;
    return m_state >> 8;
  }
  double unit() { return double(next() & 0xFFFF) / 65535.0; }

private:
  uint32_t m_state;
};

}  // namespace artgen
