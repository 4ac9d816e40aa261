#include "CStrokeMask.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CPixelBlend.h"
#include "CZunMemAllocator.h"

namespace zun {

CStrokeMask::~CStrokeMask() {
  if (buffer) CZunMemAllocator::free(buffer);
}

void CStrokeMask::init(int32_t w, int32_t h) {
  if (buffer) CZunMemAllocator::free(buffer);
  buffer = nullptr;
  stamps = nullptr;
  stampStride = stampSize = subPixelBits = phaseMask = 0;
  fractionShift = 20;
  width = height = rowStride = 0;
  if (w == 0 || h == 0) return;
  width = w;
  height = h;
  rowStride = w + 40;
  buffer = static_cast<uint8_t*>(CZunMemAllocator::alloc(size_t(h + 32) * size_t(rowStride)));
}

CStrokeMask& CStrokeMask::attach(CLinearBitmap& canvas) {
  if (!canvas.strokeMask) canvas.strokeMask = poolNew<CStrokeMask>();
  CStrokeMask& m = *canvas.strokeMask;
  if (!m.buffer || m.width != canvas.width || m.height != canvas.height)
    m.init(canvas.width, canvas.height);
  return m;
}

void CStrokeMask::stamp(int64_t x, int64_t y, int64_t stepX, int64_t stepY, int64_t n) {
  const int32_t s = stampSize;
  for (int64_t i = 0; i < n; ++i, x += stepX, y += stepY) {
    const int64_t sx = x >> fractionShift, sy = y >> fractionShift;
    const int64_t col64 = sx >> subPixelBits, row64 = sy >> subPixelBits;
    // The stroke window keeps every stamp inside the mask; this only guards rounding.
    if (col64 < 0 || row64 < 0 || col64 + s > width + 32 || row64 + s > height + 32) continue;
    const int32_t col = int32_t(col64), row = int32_t(row64);
    const int32_t px = int32_t(sx & phaseMask), py = int32_t(sy & phaseMask);
    const uint8_t* image = stamps + size_t(py) * s * stampStride + size_t(px) * s;
    for (int32_t k = 0; k < s; ++k) {
      const uint8_t* src = image + size_t(k) * stampStride;
      const int32_t r = row + k;
      uint8_t* bytes = rowBytes(r);
      int32_t first = spanFirst(r), end = spanEnd(r);
      if (first == -1) {
        std::memcpy(bytes + col, src, size_t(s));
        setSpanFirst(r, col);
        setSpanEnd(r, col + s);
      } else if (first <= col) {
        if (col + s <= end) {
          for (int32_t c = 0; c < s; ++c) bytes[col + c] = std::max(bytes[col + c], src[c]);
        } else if (end <= col) {
          std::memset(bytes + end, 0, size_t(col - end));
          std::memcpy(bytes + col, src, size_t(s));
          setSpanEnd(r, col + s);
        } else {
          for (int32_t c = 0; c < end - col; ++c) bytes[col + c] = std::max(bytes[col + c], src[c]);
          std::memcpy(bytes + end, src + (end - col), size_t(col + s - end));
          setSpanEnd(r, col + s);
        }
      } else {
        // A span is at least S wide, so the end stays.
        std::memset(bytes + col, 0, size_t(first - col));
        for (int32_t c = 0; c < s; ++c) bytes[col + c] = std::max(bytes[col + c], src[c]);
        setSpanFirst(r, col);
        if (end < col + s) setSpanEnd(r, col + s);
      }
    }
  }
}

void CStrokeMask::strokePolyline(const CGraphPoint* points, int32_t count, const CBrush& brush,
                                 double dx, double dy) {
  stamps = brush.stamps();
  stampSize = int32_t(brush.stampSize);
  subPixelBits = int32_t(brush.subPixelBits);
  phaseMask = (1 << subPixelBits) - 1;
  stampStride = stampSize << subPixelBits;
  fractionShift = 20 - subPixelBits;
  if (!buffer) return;
  for (int32_t r = 0; r < height + 32; ++r) setSpanFirst(r, -1);
  if (count < 2 || !stamps || stampSize < 1) return;

  const CClipWindow window{1e-5, 1e-5, width - stampSize + 32 - 1e-5,
                           height - stampSize + 32 - 1e-5};
  const double ox = dx + 16 - brush.centre, oy = dy + 16 - brush.centre;
  const double perStep = brush.size > 0 ? 3.7 / brush.size : 3.7;
  const double unit = 1048576.0;
  for (int32_t i = 0; i + 1 < count; ++i) {
    double x1 = points[i].x + ox, y1 = points[i].y + oy;
    double x2 = points[i + 1].x + ox, y2 = points[i + 1].y + oy;
    if (clipSegment(window, x1, y1, x2, y2)) continue;
    const double length = std::hypot(x2 - x1, y2 - y1);
    int64_t steps = int64_t(std::floor(length * perStep));
    if (steps < 1) steps = 1;
    const int64_t incX = int64_t(CColor::roundHalfAway((x2 - x1) * unit / double(steps)));
    const int64_t incY = int64_t(CColor::roundHalfAway((y2 - y1) * unit / double(steps)));
    stamp(int64_t(std::floor(x1 * unit)), int64_t(std::floor(y1 * unit)), incX, incY, steps);
    if (i + 2 == count)
      stamp(int64_t(std::floor(x2 * unit)), int64_t(std::floor(y2 * unit)), 0, 0, 1);
  }
}

void CStrokeMask::composite(CLinearBitmap& canvas, const CRect32& clip, const CColorRamp* ramp,
                            uint32_t colorIndex, double opacity) {
  if (!buffer) return;
  const CPixel32 color = rampColor(ramp, int32_t(std::min<uint32_t>(colorIndex, 256)));
  double av = CColor::roundHalfAway(128.0 * opacity * (ramp ? ramp->opacity : 1.0));
  const int32_t a = !(av > 0) ? 0 : (av > 128 ? 128 : int32_t(av));
  for (int32_t y = clip.y; y < clip.y + clip.height; ++y) {
    const int32_t r = y + 16;
    const int32_t first = spanFirst(r);
    if (first == -1) continue;
    const int32_t x0 = std::max(first - 16, clip.x);
    const int32_t x1 = std::min(spanEnd(r) - 16, clip.x + clip.width);
    const uint8_t* bytes = rowBytes(r);
    CPixel32* dst = canvas.row(y);
    for (int32_t x = x0; x < x1; ++x) {
      const int32_t m = bytes[x + 16];
      if (m >= 3) blendPixel(dst[x], color, m * a);
    }
  }
}

void strokeGraph(CLinearBitmap& canvas, const CGraphFill& graph, int32_t dx, int32_t dy,
                 const CRect32& clip) {
  if (!graph.brush || graph.count < 2) return;
  CStrokeMask& mask = CStrokeMask::attach(canvas);
  mask.strokePolyline(graph.points, graph.count, *graph.brush, dx, dy);
  mask.composite(canvas, clip, graph.ramp, graph.colorIndex, graph.opacity);
}

void strokeGraphColumns(CLinearBitmap& canvas, const CGraphFill& graph, int32_t dx, int32_t dy,
                        const CRect32& clip) {
  if (!graph.brush || graph.count < 2) return;
  const double x0 = std::floor(graph.points[0].x);
  const int32_t s = int32_t(graph.brush->stampSize);
  const double lo = double(clip.x) - dx - s, hi = double(clip.x) + clip.width - dx + s;
  // Points are one per column: point i sits at x0 + i.
  int64_t first = int64_t(std::ceil(lo - x0));
  int64_t last = int64_t(std::ceil(hi - x0)) - 1;  // last index with x < hi
  if (x0 >= hi) return;
  first = std::max<int64_t>(first, 0);
  last = std::min<int64_t>(last, graph.count - 1);
  if (last - first + 1 < 2) return;
  CStrokeMask& mask = CStrokeMask::attach(canvas);
  mask.strokePolyline(graph.points + first, int32_t(last - first + 1), *graph.brush, dx, dy);
  mask.composite(canvas, clip, graph.ramp, graph.colorIndex, graph.opacity);
}

void stampPolyline(CLinearBitmap& canvas, const CGraphFill& graph, int32_t dx, int32_t dy,
                   const CRect32& clip) {
  const CBrush* brush = graph.brush;
  if (!brush || graph.count < 2 || brush->stampSize < 1 || !brush->stamps()) return;
  const int32_t s = int32_t(brush->stampSize), b = int32_t(brush->subPixelBits);
  const int32_t p = 1 << b, stride = s << b;
  const CPixel32 color = rampColor(graph.ramp, int32_t(std::min<uint32_t>(graph.colorIndex, 256)));
  const int32_t alpha =
      CLinearBitmap::alphaOf(graph.opacity * (graph.ramp ? graph.ramp->opacity : 1.0));
  const CClipWindow window{clip.x - 15.99999, clip.y - 15.99999, clip.x + clip.width + 15.99999,
                           clip.y + clip.height + 15.99999};
  const double ox = dx - brush->centre, oy = dy - brush->centre;
  auto put = [&](double px, double py) {
    const double fx = std::floor(px), fy = std::floor(py);
    const int32_t col = int32_t(fx), row = int32_t(fy);
    const int32_t phx = std::min(p - 1, int32_t((px - fx) * p));
    const int32_t phy = std::min(p - 1, int32_t((py - fy) * p));
    const uint8_t* image = brush->stamps() + size_t(phy) * s * stride + size_t(phx) * s;
    for (int32_t k = 0; k < s; ++k) {
      const int32_t y = row + k;
      if (y < clip.y || y >= clip.y + clip.height) continue;
      for (int32_t c = 0; c < s; ++c) {
        const int32_t x = col + c;
        if (x < clip.x || x >= clip.x + clip.width) continue;
        const int32_t m = image[k * stride + c];
        CPixel32& d = canvas.at(x, y);
        uint8_t* ch[3] = {&d.red, &d.green, &d.blue};
        const uint8_t t[3] = {color.red, color.green, color.blue};
        for (int i = 0; i < 3; ++i) {
          const int32_t cur = *ch[i];
          *ch[i] = alpha >= CLinearBitmap::kOpaqueAlpha
                       ? uint8_t(cur + (((t[i] - cur) * m) >> 8))
                       : uint8_t(cur + ((int64_t(t[i] - cur) * m * alpha) >> 23));
        }
      }
    }
  };
  for (int32_t i = 0; i + 1 < graph.count; ++i) {
    double x1 = graph.points[i].x + ox, y1 = graph.points[i].y + oy;
    double x2 = graph.points[i + 1].x + ox, y2 = graph.points[i + 1].y + oy;
    if (clipSegment(window, x1, y1, x2, y2)) continue;
    const double length = std::hypot(x2 - x1, y2 - y1);
    int64_t steps = int64_t(std::floor(length * 3.0 / (brush->size > 0 ? brush->size : 1.0)));
    if (steps < 1) steps = 1;
    for (int64_t j = 0; j < steps; ++j)
      put(x1 + (x2 - x1) * double(j) / double(steps), y1 + (y2 - y1) * double(j) / double(steps));
    if (i + 2 == graph.count) put(x2, y2);
  }
}

}  // namespace zun
