#include <algorithm>
#include <cmath>
#include <cstring>

#include "CGraphFill.h"
#include "CPixelBlend.h"

namespace zun {

namespace {

inline CPixel32 rgb(int32_t red, int32_t green, int32_t blue) {
  return CPixel32{uint8_t(red), uint8_t(green), uint8_t(blue), 255};
}

// c + floor((t - c) * alpha / 32768) on red, green and blue.
inline void floorBlend(CPixel32& d, const CPixel32& c, int32_t alpha) {
  d.red = uint8_t(d.red + ((int64_t(c.red - d.red) * alpha) >> 15));
  d.green = uint8_t(d.green + ((int64_t(c.green - d.green) * alpha) >> 15));
  d.blue = uint8_t(d.blue + ((int64_t(c.blue - d.blue) * alpha) >> 15));
}

inline int32_t clampWeight(int64_t w) {
  return int32_t(w < 0 ? 0 : (w > 32767 ? 32767 : w));
}

inline CPixel32 tableColor(const int32_t* table, int32_t i) {
  CPixel32 c;
  std::memcpy(&c, table + i, 4);
  return c;
}

// Pixels visited by the line, in order. The end pixel is left out unless it lies on the
// canvas border.
template <typename F>
void walkLine(const CLinearBitmap& canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
              F&& put) {
  put(x1, y1);
  const int32_t dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
  const int32_t sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
  int32_t x = x1, y = y1;
  if (dx > dy) {
    int32_t steps = (x2 == 0 || x2 == canvas.width - 1) ? dx : dx - 1;
    int32_t err = 2 * dy - dx;
    for (int32_t i = 0; i < steps; ++i) {
      x += sx;
      if (err >= 0) {
        y += sy;
        err += 2 * dy - 2 * dx;
      } else {
        err += 2 * dy;
      }
      put(x, y);
    }
  } else {
    int32_t steps = (y2 == 0 || y2 == canvas.height - 1) ? dy : dy - 1;
    int32_t err = 2 * dx - dy;
    for (int32_t i = 0; i < steps; ++i) {
      y += sy;
      if (err >= 0) {
        x += sx;
        err += 2 * dx - 2 * dy;
      } else {
        err += 2 * dx;
      }
      put(x, y);
    }
  }
}

int32_t outcode(const CClipWindow& w, double x, double y) {
  int32_t c = 0;
  if (x < w.xmin) c |= 8;
  if (x > w.xmax) c |= 4;
  if (y < w.ymin) c |= 2;
  if (y > w.ymax) c |= 1;
  return c;
}

// Row of a graph y: y + 0.5 truncated toward zero.
inline int32_t rowOf(double y, int32_t dy) {
  double v = y + 0.5;
  if (!(v > -1e9)) v = -1e9;
  if (v > 1e9) v = 1e9;
  return int32_t(v) + dy;
}

struct CColumnSpan {
  int32_t x;
  int32_t top;
  int32_t length;
};

// The column walk: one connected span per pixel column of a column-sampled curve, steep
// parts split half and half between neighbouring columns. Calls f for every column of the
// clip; returns false when nothing is drawn.
template <typename F>
bool walkColumns(const CGraphPoint* pts, int32_t count, int32_t dx, int32_t dy, const CRect32& clip,
                 F&& f) {
  if (count < 2) return false;
  const double fx0 = std::floor(pts[0].x);
  if (!(std::fabs(fx0) < 1e9)) return false;
  const int64_t x0 = int64_t(fx0);
  const int64_t right = int64_t{clip.x} + clip.width;
  if (right - dx + 1 <= x0) return false;
  const int64_t leftColumn = int64_t{clip.x} - dx - 1;
  const int64_t first = leftColumn <= x0 ? 0 : leftColumn - x0;
  const int64_t last = std::min<int64_t>(count - 1, right - dx - x0);
  if (last - first + 1 < 2) return false;
  int64_t x = x0 + first + dx;
  int32_t carryTop = rowOf(pts[first].y, dy), carryEnd = carryTop + 1;
  for (int64_t i = first; i <= last; ++i, ++x) {
    const int32_t yc = rowOf(pts[i].y, dy);
    const int32_t yn = i < last ? rowOf(pts[i + 1].y, dy) : yc;
    int32_t ownTop, ownEnd, nextTop, nextEnd;
    if (yn == yc) {
      ownTop = nextTop = yc;
      ownEnd = nextEnd = yc + 1;
    } else if (yn > yc) {
      const int32_t h = (yn - yc + 1) >> 1;
      ownTop = yc;
      ownEnd = yc + h;
      nextTop = yc + h;
      nextEnd = yn + 1;
    } else {
      const int32_t h = (yc - yn + 1) >> 1;
      ownTop = yc - h + 1;
      ownEnd = yc + 1;
      nextTop = yn;
      nextEnd = yc - h + 1;
    }
    const int32_t top = std::min(ownTop, carryTop);
    const int32_t end = std::max(ownEnd, carryEnd);
    if (x >= clip.x && x < right) f(int32_t(x), top, end - top);
    carryTop = nextTop;
    carryEnd = nextEnd;
  }
  return true;
}

}  // namespace

void drawLine(CLinearBitmap& canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t red,
              int32_t green, int32_t blue) {
  const CPixel32 c = rgb(red, green, blue);
  walkLine(canvas, x1, y1, x2, y2, [&](int32_t x, int32_t y) { canvas.at(x, y) = c; });
}

void drawLineAlpha(CLinearBitmap& canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                   int32_t red, int32_t green, int32_t blue, int32_t alpha) {
  const CPixel32 c = rgb(red, green, blue);
  walkLine(canvas, x1, y1, x2, y2,
           [&](int32_t x, int32_t y) { floorBlend(canvas.at(x, y), c, alpha); });
}

bool clipSegment(const CClipWindow& w, double& x1, double& y1, double& x2, double& y2) {
  int32_t c1 = outcode(w, x1, y1), c2 = outcode(w, x2, y2);
  for (int guard = 0; guard < 16; ++guard) {
    if ((c1 | c2) == 0) return false;
    if (c1 & c2) return true;
    const bool moveFirst = c1 != 0;
    double& x = moveFirst ? x1 : x2;
    double& y = moveFirst ? y1 : y2;
    const double xo = moveFirst ? x2 : x1, yo = moveFirst ? y2 : y1;
    int32_t& c = moveFirst ? c1 : c2;
    if (c & 8) {
      y += (y - yo) * (w.xmin - x) / (x - xo);
      x = w.xmin;
      c = outcode(w, x, y) & 3;
    } else if (c & 4) {
      y += (y - yo) * (w.xmax - x) / (x - xo);
      x = w.xmax;
      c = outcode(w, x, y) & 3;
    } else if (c & 2) {
      x += (x - xo) * (w.ymin - y) / (y - yo);
      y = w.ymin;
      c = outcode(w, x, y) & 12;
    } else {
      x += (x - xo) * (w.ymax - y) / (y - yo);
      y = w.ymax;
      c = outcode(w, x, y) & 12;
    }
  }
  return true;
}

CGraphRenderer CGraphFill::selectRenderer(int32_t count, bool plain, bool columns, bool filled,
                                          const CBrush* brush) {
  if (count < 2) return nullptr;
  if (plain) {
    if (!columns) return drawGraphLines;
    return filled ? fillGraphGradient : drawGraphColumnLine;
  }
  if (!brush) return nullptr;
  return columns ? strokeGraphColumns : strokeGraph;
}

void drawGraphLines(CLinearBitmap& canvas, const CGraphFill& graph, int32_t dx, int32_t dy,
                    const CRect32& clip) {
  const CClipWindow window{clip.x + 1e-5, clip.y + 1e-5, clip.x + clip.width - 1e-5,
                           clip.y + clip.height - 1e-5};
  const CPixel32 c = rampColor(graph.ramp, int32_t(std::min<uint32_t>(graph.colorIndex, 256)));
  const int32_t alpha = CLinearBitmap::alphaOf(graph.opacity);
  bool lastAccepted = false;
  int32_t endX = 0, endY = 0;
  for (int32_t i = 0; i + 1 < graph.count; ++i) {
    double x1 = graph.points[i].x + dx, y1 = graph.points[i].y + dy;
    double x2 = graph.points[i + 1].x + dx, y2 = graph.points[i + 1].y + dy;
    lastAccepted = std::isfinite(x1 + y1 + x2 + y2) && !clipSegment(window, x1, y1, x2, y2);
    if (!lastAccepted) continue;
    const int32_t ix1 = int32_t(std::floor(x1)), iy1 = int32_t(std::floor(y1));
    endX = int32_t(std::floor(x2));
    endY = int32_t(std::floor(y2));
    if (alpha >= CLinearBitmap::kOpaqueAlpha)
      drawLine(canvas, ix1, iy1, endX, endY, c.red, c.green, c.blue);
    else
      drawLineAlpha(canvas, ix1, iy1, endX, endY, c.red, c.green, c.blue, alpha);
  }
  if (!lastAccepted) return;
  CPixel32& d = canvas.at(endX, endY);
  if (alpha >= CLinearBitmap::kOpaqueAlpha) {
    d.red = c.red;
    d.green = c.green;
    d.blue = c.blue;
  } else {
    floorBlend(d, c, alpha);
  }
}

void drawGraphColumnLine(CLinearBitmap& canvas, const CGraphFill& graph, int32_t dx, int32_t dy,
                         const CRect32& clip) {
  const CPixel32 c = rampColor(graph.ramp, int32_t(std::min<uint32_t>(graph.colorIndex, 256)));
  const int32_t alpha = CLinearBitmap::alphaOf(graph.opacity);
  walkColumns(graph.points, graph.count, dx, dy, clip, [&](int32_t x, int32_t top, int32_t len) {
    const int32_t y0 = std::max(top, clip.y), y1 = std::min(top + len, clip.y + clip.height);
    for (int32_t y = y0; y < y1; ++y) {
      if (alpha >= CLinearBitmap::kOpaqueAlpha)
        canvas.at(x, y) = c;
      else
        blendPixel(canvas.at(x, y), c, clampWeight(alpha));
    }
  });
}

void blendColumnRamp(CLinearBitmap& canvas, const int32_t* alphas, int32_t start, int32_t step,
                     int32_t red, int32_t green, int32_t blue, int32_t x, int32_t y0, int32_t y1) {
  const CPixel32 c = rgb(red, green, blue);
  int64_t w = start;
  for (int32_t y = y0, i = 0; y < y1; ++y, ++i, w += step)
    blendPixel(canvas.at(x, y), c, clampWeight((int64_t(alphas[i]) * w) >> 15));
}

void blendColumnColors(CLinearBitmap& canvas, const int32_t* colors, int32_t start, int32_t step,
                       int32_t x, int32_t y0, int32_t y1) {
  int64_t w = start;
  for (int32_t y = y0, i = 0; y < y1; ++y, ++i, w += step)
    blendPixel(canvas.at(x, y), tableColor(colors, i), clampWeight(w));
}

void blendColumnGradient(CLinearBitmap& canvas, int32_t a0, int32_t a1, int32_t red, int32_t green,
                         int32_t blue, int32_t x, int32_t y0, int32_t y1) {
  if (y1 <= y0) return;
  const CPixel32 c = rgb(red, green, blue);
  const int32_t n = y1 - y0;
  const int32_t step = (a1 - a0) / std::max(n - 1, 1);
  for (int32_t i = 0; i < n; ++i)
    blendPixel(canvas.at(x, y0 + i), c, clampWeight(int64_t(a0) + int64_t(i) * step));
}

void blendColumnAlphas(CLinearBitmap& canvas, const int32_t* alphas, int32_t red, int32_t green,
                       int32_t blue, int32_t x, int32_t y0, int32_t y1) {
  const CPixel32 c = rgb(red, green, blue);
  for (int32_t y = y0, i = 0; y < y1; ++y, ++i)
    blendPixel(canvas.at(x, y), c, clampWeight(alphas[i]));
}

void copyColumnColors(CLinearBitmap& canvas, const int32_t* colors, int32_t alpha, int32_t x,
                      int32_t y0, int32_t y1) {
  for (int32_t y = y0, i = 0; y < y1; ++y, ++i) {
    if (alpha >= CLinearBitmap::kOpaqueAlpha)
      canvas.at(x, y) = tableColor(colors, i);
    else
      blendPixel(canvas.at(x, y), tableColor(colors, i), clampWeight(alpha));
  }
}

void fillGraphGradient(CLinearBitmap& canvas, const CGraphFill& graph, int32_t dx, int32_t dy,
                       const CRect32& clip) {
  if (clip.width < 1 || clip.height < 1 || graph.count < 2) return;
  const CPixel32 color = rampColor(graph.ramp, int32_t(std::min<uint32_t>(graph.colorIndex, 256)));
  const double S = graph.scale, m = graph.split, g0 = graph.edgeFactor, g1 = graph.splitFactor;
  const double slopeA = m > 0 ? (g1 - g0) / (S * m) : 0.0;
  const double slopeB = m < 1 ? (g0 - g1) / ((1 - m) * S) : 0.0;
  double kd = CColor::roundHalfAway(dy - clip.y + graph.offset + S * m);
  if (!(std::fabs(kd) < 1e9)) kd = kd > 0 ? 1e9 : -1e9;
  const int32_t k = int32_t(kd);
  const bool alphaMode = graph.alphaTable != 0;

  // Row table: a colour (or an alpha) per clip row.
  canvas.rowTable.ensureCapacity(clip.height);
  int32_t* table = canvas.rowTable.data();
  for (int32_t r = 0; r < clip.height; ++r) {
    const double slope = (k >= 0 && r < std::min(clip.height, k)) ? slopeA : slopeB;
    const double f = g1 + slope * (r - k);
    if (alphaMode) {
      double a = CColor::roundHalfAway(f * graph.opacity * 32768.0);
      table[r] = clampWeight(!(a > 0) ? 0 : (a > 32767 ? 32767 : int64_t(a)));
    } else {
      uint8_t ch[3];
      const uint8_t base[3] = {color.red, color.green, color.blue};
      for (int i = 0; i < 3; ++i) {
        double v = CColor::roundHalfAway(base[i] * f);
        ch[i] = uint8_t(!(v > 0) ? 0 : (v > 255 ? 255 : v));
      }
      CPixel32 c{ch[0], ch[1], ch[2], 255};
      std::memcpy(table + r, &c, 4);
    }
  }
  double av = CColor::roundHalfAway(32768.0 * graph.opacity);
  const int32_t A = !(av > 0) ? 0 : (av > 32767 ? 32767 : int32_t(av));
  const int32_t peak = alphaMode ? 32767 : A;
  const int32_t splitRow = clip.y + k;
  const int32_t bottom = clip.y + clip.height;

  // Spans of the second curve, by column.
  CArray<int32_t> secondTop, secondLen;
  const bool two = graph.twoCurves && graph.secondPoints;
  if (two) {
    secondTop.setCount(clip.width);
    secondLen.setCount(clip.width);
    for (int32_t i = 0; i < clip.width; ++i) {
      secondTop[i] = bottom;
      secondLen[i] = 0;
    }
    walkColumns(graph.secondPoints, graph.count, dx, dy, clip,
                [&](int32_t x, int32_t top, int32_t len) {
                  secondTop[x - clip.x] = top;
                  secondLen[x - clip.x] = len;
                });
  }

  auto cut = [&](int32_t& y0, int32_t& y1) {
    y0 = std::max(y0, clip.y);
    y1 = std::min(y1, bottom);
    return y1 > y0;
  };

  walkColumns(graph.points, graph.count, dx, dy, clip, [&](int32_t x, int32_t T, int32_t L) {
    const int32_t Ts = two ? secondTop[x - clip.x] : bottom;
    const int32_t Ls = two ? secondLen[x - clip.x] : 0;
    if (graph.edgeRamp) {
      const bool above = T < splitRow;
      L += 1;
      if (above) T -= 1;
      const int32_t step = peak / (L + 1);
      const int32_t start = above ? step : step * L;
      const int32_t delta = above ? step : -step;
      int32_t y0 = T, y1 = T + L;
      if (cut(y0, y1)) {
        const int32_t first = start + (y0 - T) * delta;
        if (alphaMode)
          blendColumnRamp(canvas, table + (y0 - clip.y), first, delta, color.red, color.green,
                          color.blue, x, y0, y1);
        else
          blendColumnColors(canvas, table + (y0 - clip.y), first, delta, x, y0, y1);
      }
    }
    int32_t y0, y1;
    if (!two) {
      y0 = T + L;
      y1 = bottom;
    } else if (T <= Ts) {
      y0 = T + 1;
      y1 = Ts + Ls;
    } else {
      y0 = Ts + 1;
      y1 = T + L;
    }
    if (!alphaMode) {
      if (cut(y0, y1)) copyColumnColors(canvas, table + (y0 - clip.y), A, x, y0, y1);
      return;
    }
    if (!two) {
      if (T >= splitRow) {
        y0 = splitRow;
        y1 = T + 1;
      } else {
        y0 = T + L;
        y1 = splitRow;
      }
      if (cut(y0, y1))
        blendColumnAlphas(canvas, table + (y0 - clip.y), color.red, color.green, color.blue, x, y0,
                          y1);
      return;
    }
    const int32_t n = y1 - y0;
    if (n <= 0) return;
    const double from = T <= Ts ? g1 : g0, to = T <= Ts ? g0 : g1;
    const double perRow = (to - from) / (n - 1 < 2 ? 1 : n - 1);
    const int32_t rangeStart = y0;
    if (!cut(y0, y1)) return;
    auto alphaAt = [&](int32_t row) {
      double a = CColor::roundHalfAway((from + perRow * (row - rangeStart)) * A);
      return !(a > 0) ? 0 : (a > 32767 ? 32767 : int32_t(a));
    };
    blendColumnGradient(canvas, alphaAt(y0), alphaAt(y1 - 1), color.red, color.green, color.blue, x,
                        y0, y1);
  });
}

}  // namespace zun
