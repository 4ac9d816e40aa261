#include "Raster.h"

#include <algorithm>
#include <cmath>

#include "ArtworkFile.h"
#include "CZunMemAllocator.h"

namespace artgen {

Canvas::Canvas(int32_t width, int32_t height)
    : m_width(width),
      m_height(height),
      m_surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      m_cr(cairo_create(m_surface)) {
  cairo_set_antialias(m_cr, CAIRO_ANTIALIAS_GRAY);
}

Canvas::~Canvas() {
  cairo_destroy(m_cr);
  cairo_surface_destroy(m_surface);
}

void Canvas::pixel(int32_t x, int32_t y, uint8_t out[4]) const {
  cairo_surface_flush(m_surface);
  const uint8_t* data = cairo_image_surface_get_data(m_surface);
  const int stride = cairo_image_surface_get_stride(m_surface);
  const uint32_t p = *reinterpret_cast<const uint32_t*>(data + ptrdiff_t(y) * stride + x * 4);
  const uint32_t a = p >> 24;
  out[3] = uint8_t(a);
  for (int c = 0; c < 3; ++c) {
    const uint32_t v = (p >> (8 * c)) & 0xFF;
    out[c] = a ? uint8_t(std::min<uint32_t>(255, (v * 255 + a / 2) / a)) : 0;
  }
}

void Canvas::blur(int32_t radius) {
  if (radius <= 0) return;
  cairo_surface_flush(m_surface);
  uint8_t* data = cairo_image_surface_get_data(m_surface);
  const int stride = cairo_image_surface_get_stride(m_surface);
  std::vector<uint32_t> line;
  auto pass = [&](bool horizontal) {
    const int32_t n = horizontal ? m_width : m_height, lines = horizontal ? m_height : m_width;
    line.resize(size_t(n));
    for (int32_t l = 0; l < lines; ++l) {
      auto at = [&](int32_t i) -> uint32_t& {
        const int32_t x = horizontal ? i : l, y = horizontal ? l : i;
        return *reinterpret_cast<uint32_t*>(data + ptrdiff_t(y) * stride + x * 4);
      };
      for (int32_t i = 0; i < n; ++i) line[size_t(i)] = at(i);
      for (int32_t i = 0; i < n; ++i) {
        uint32_t sum[4] = {0, 0, 0, 0};
        for (int32_t k = i - radius; k <= i + radius; ++k) {
          const uint32_t p = k >= 0 && k < n ? line[size_t(k)] : 0;
          for (int c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
        }
        const uint32_t d = uint32_t(2 * radius + 1);
        uint32_t p = 0;
        for (int c = 0; c < 4; ++c) p |= ((sum[c] + d / 2) / d) << (8 * c);
        at(i) = p;
      }
    }
  };
  for (int i = 0; i < 3; ++i) {
    pass(true);
    pass(false);
  }
  cairo_surface_mark_dirty(m_surface);
}

void shade(cairo_t* cr, double s, double alpha) {
  cairo_set_source_rgba(cr, s / 255.0, s / 255.0, s / 255.0, alpha);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  r = std::min({r, w / 2, h / 2});
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void SetBuilder::image(int32_t index,
                       const std::vector<std::pair<const Canvas*, LayerCut>>& layers) {
  zun::CImage* image = zun::poolNew<zun::CImage>();
  for (const auto& [canvas, cut] : layers) {
    int32_t x0 = cut.x, y0 = cut.y, x1 = cut.x + cut.w, y1 = cut.y + cut.h;
    uint8_t px[4];
    if (cut.crop) {
      int32_t cx0 = x1, cy0 = y1, cx1 = x0, cy1 = y0;
      for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) {
          canvas->pixel(x, y, px);
          if (px[3] == 0) continue;
          cx0 = std::min(cx0, x);
          cy0 = std::min(cy0, y);
          cx1 = std::max(cx1, x + 1);
          cy1 = std::max(cy1, y + 1);
        }
      if (cx0 >= cx1) cx0 = cx1 = x0, cy0 = cy1 = y0;
      x0 = cx0, y0 = cy0, x1 = cx1, y1 = cy1;
    }
    const int32_t w = x1 - x0, h = y1 - y0, p = cut.bytesPerPixel;
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * size_t(p));
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        canvas->pixel(x0 + x, y0 + y, px);
        uint8_t* d = &pixels[(size_t(y) * w + x) * p];
        if (p == 4) {
          std::copy(px, px + 4, d);
        } else {
          // The grey level is the shade; an invisible pixel keeps shade 0.
          d[0] = px[3] ? px[2] : 0;
          d[1] = px[3];
        }
      }
    image->layers.add(zun::artwork::makeLayer(cut.slot, p, w, h, x0 - cut.originX,
                                              y0 - cut.originY, cut.cellWidth, cut.cellHeight,
                                              pixels.data()));
  }
  m_set.setImage(index, image);
}

void SetBuilder::range(const char* name, int32_t first, int32_t last) {
  auto* node = m_set.ranges.findOrInsert(zun::CString(name));
  node->value.first = first;
  node->value.last = last;
}

void SetBuilder::picture(int32_t index, const Canvas& c, int32_t slot, int32_t bytesPerPixel,
                         bool crop) {
  LayerCut cut;
  cut.slot = slot;
  cut.bytesPerPixel = bytesPerPixel;
  cut.w = c.width();
  cut.h = c.height();
  cut.cellWidth = c.width();
  cut.cellHeight = c.height();
  cut.crop = crop;
  image(index, {{&c, cut}});
}

void ninePiece(SetBuilder& b, int32_t base, int32_t left, int32_t top, int32_t right,
               int32_t bottom, const std::function<void(cairo_t*, double, double)>& draw,
               int32_t slot, int32_t blur) {
  constexpr int32_t kMiddle = 4;
  const int32_t w = left + right + kMiddle, h = top + bottom + kMiddle;
  Canvas c(w, h);
  draw(c.cr(), w, h);
  c.blur(blur);
  const int32_t xs[3] = {0, left, w - right}, ws[3] = {left, kMiddle, right};
  const int32_t ys[3] = {0, top, h - bottom}, hs[3] = {top, kMiddle, bottom};
  // Image of each piece by column and row.
  const int32_t images[3][3] = {{6, 1, 4}, {3, 8, 0}, {7, 2, 5}};
  for (int col = 0; col < 3; ++col)
    for (int row = 0; row < 3; ++row) {
      LayerCut cut;
      cut.slot = slot;
      cut.x = xs[col];
      cut.y = ys[row];
      cut.w = ws[col];
      cut.h = hs[row];
      cut.originX = cut.x;
      cut.originY = cut.y;
      cut.cellWidth = cut.w;
      cut.cellHeight = cut.h;
      b.image(base + images[col][row], {{&c, cut}});
    }
}

}  // namespace artgen
