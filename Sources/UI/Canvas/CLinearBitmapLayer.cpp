// Drawing a compiled layer: the run code is walked row by row and every run goes to one of
// 18 span functions, chosen by pixel size, run kind and whether the item is translucent.

#include <algorithm>
#include <cstring>

#include "CImageDrawItem.h"
#include "CLinearBitmap.h"
#include "CPixelBlend.h"

namespace zun {

namespace {

using SpanFn = void (*)(const uint8_t* payload, CPixel32* dst, int32_t n, int32_t a,
                        const CPixel32* shades);

// d + floor((c - d) * w / 2^shift) on red, green and blue; the fourth byte stays.
inline void floorBlend(CPixel32& d, const CPixel32& c, int64_t w, int shift) {
  d.red = uint8_t(d.red + (((int64_t(c.red) - d.red) * w) >> shift));
  d.green = uint8_t(d.green + (((int64_t(c.green) - d.green) * w) >> shift));
  d.blue = uint8_t(d.blue + (((int64_t(c.blue) - d.blue) * w) >> shift));
}

inline CPixel32 pixelAt(const uint8_t* p) {
  return CPixel32{p[0], p[1], p[2], p[3]};
}

void spanNone(const uint8_t*, CPixel32*, int32_t, int32_t, const CPixel32*) {}

// 1 byte per pixel: coverage toward shade 255.
void span1PartialT(const uint8_t* p, CPixel32* d, int32_t n, int32_t a, const CPixel32* s) {
  for (int32_t i = 0; i < n; ++i) floorBlend(d[i], s[255], int64_t(p[i]) * a, 23);
}
void span1FullT(const uint8_t*, CPixel32* d, int32_t n, int32_t a, const CPixel32* s) {
  for (int32_t i = 0; i < n; ++i) floorBlend(d[i], s[255], a, 15);
}
void span1PartialO(const uint8_t* p, CPixel32* d, int32_t n, int32_t, const CPixel32* s) {
  for (int32_t i = 0; i < n; ++i) floorBlend(d[i], s[255], p[i], 8);
}
void span1FullO(const uint8_t*, CPixel32* d, int32_t n, int32_t, const CPixel32* s) {
  for (int32_t i = 0; i < n; ++i) d[i] = s[255];
}

// 2 bytes per pixel: shade index (and alpha).
void span2PartialT(const uint8_t* p, CPixel32* d, int32_t n, int32_t a, const CPixel32* s) {
  for (int32_t i = 0; i < n; ++i) blendPixel(d[i], s[p[2 * i]], p[2 * i + 1] * (a >> 8));
}
void span2OpaqueT(const uint8_t* p, CPixel32* d, int32_t n, int32_t a, const CPixel32* s) {
  for (int32_t i = 0; i < n; ++i) blendPixel(d[i], s[p[i]], a);
}
void span2SolidT(const uint8_t* p, CPixel32* d, int32_t n, int32_t a, const CPixel32* s) {
  for (int32_t i = 0; i < n; ++i) floorBlend(d[i], s[p[0]], a, 15);
}
void span2PartialO(const uint8_t* p, CPixel32* d, int32_t n, int32_t, const CPixel32* s) {
  for (int32_t i = 0; i < n; ++i) floorBlend(d[i], s[p[2 * i]], p[2 * i + 1], 8);
}
void span2OpaqueO(const uint8_t* p, CPixel32* d, int32_t n, int32_t, const CPixel32* s) {
  for (int32_t i = 0; i < n; ++i) d[i] = s[p[i]];
}
void span2SolidO(const uint8_t* p, CPixel32* d, int32_t n, int32_t, const CPixel32* s) {
  const CPixel32 c = s[p[0]];
  for (int32_t i = 0; i < n; ++i) d[i] = c;
}

// 4 bytes per pixel: the pixels' own colours (red, green, blue, alpha).
void span4PartialT(const uint8_t* p, CPixel32* d, int32_t n, int32_t a, const CPixel32*) {
  for (int32_t i = 0; i < n; ++i) blendPixel(d[i], pixelAt(p + 4 * i), p[4 * i + 3] * (a >> 8));
}
void span4OpaqueT(const uint8_t* p, CPixel32* d, int32_t n, int32_t a, const CPixel32*) {
  CPixelBlend::blendBytes(reinterpret_cast<uint8_t*>(d), p, size_t(n) * 4, a);
}
void span4SolidT(const uint8_t* p, CPixel32* d, int32_t n, int32_t a, const CPixel32*) {
  CPixelBlend::blendToColor(d, size_t(n), pixelAt(p), a);
}
void span4PartialO(const uint8_t* p, CPixel32* d, int32_t n, int32_t, const CPixel32*) {
  for (int32_t i = 0; i < n; ++i) blendPixel(d[i], pixelAt(p + 4 * i), p[4 * i + 3] * 128);
}
void span4OpaqueO(const uint8_t* p, CPixel32* d, int32_t n, int32_t, const CPixel32*) {
  std::memcpy(d, p, size_t(n) * 4);
}
void span4SolidO(const uint8_t* p, CPixel32* d, int32_t n, int32_t, const CPixel32*) {
  const CPixel32 c{p[0], p[1], p[2], 255};
  for (int32_t i = 0; i < n; ++i) d[i] = c;
}

// [pixel size 1, 2, 4][translucent][kind]
const SpanFn kSpans[3][2][4] = {
    {{spanNone, span1PartialO, span1FullO, span1FullO},
     {spanNone, span1PartialT, span1FullT, span1FullT}},
    {{spanNone, span2PartialO, span2OpaqueO, span2SolidO},
     {spanNone, span2PartialT, span2OpaqueT, span2SolidT}},
    {{spanNone, span4PartialO, span4OpaqueO, span4SolidO},
     {spanNone, span4PartialT, span4OpaqueT, span4SolidT}},
};

const CPixel32* whiteShades() {
  static const struct White {
    CPixel32 s[256];
    White() {
      for (auto& p : s) p = CPixel32{255, 255, 255, 255};
    }
  } white;
  return white.s;
}

inline const uint8_t* readHeader(const uint8_t* p, int32_t& n, int32_t& k) {
  uint32_t h = p[0];
  if (h & 4) {
    h |= uint32_t(p[1]) << 8;
    p += 2;
  } else {
    p += 1;
  }
  n = int32_t(h >> 3);
  k = int32_t(h & 3);
  return p;
}

}  // namespace

void CLinearBitmap::drawImageLayer(const CImageDrawItem& item, int32_t x, int32_t y,
                                   const CRect32& clip) {
  // Only run code is walked; raw pixels are never read as code.
  if (item.alpha <= 0 || !item.layer || !item.layer->compiled || !pixels) return;
  const int64_t left = int64_t{x} + item.x, top = int64_t{y} + item.y;
  const int64_t x0 = std::max<int64_t>(left, clip.x);
  const int64_t x1 = std::min<int64_t>(left + item.width, int64_t{clip.x} + clip.width);
  const int64_t y0 = std::max<int64_t>(top, clip.y);
  const int64_t y1 = std::min<int64_t>(top + item.height, int64_t{clip.y} + clip.height);
  if (x1 <= x0 || y1 <= y0) return;

  const int32_t p = item.bytesPerPixel;
  const int32_t q = p == 4 ? 4 : p - 1;
  const int32_t perPixel[4] = {0, p, q, 0};
  const int32_t after[4] = {0, 0, 0, q};
  const int sizeIndex = p == 1 ? 0 : (p == 2 ? 1 : 2);
  const SpanFn* spans = kSpans[sizeIndex][item.translucent ? 1 : 0];
  const CPixel32* shades = item.shades ? item.shades : whiteShades();
  const uint8_t* code = item.layer->pixelData();

  for (int64_t r = y0 - top; r < y1 - top; ++r) {
    int32_t offset;
    std::memcpy(&offset, code + 2 + 4 * r, 4);
    if (offset == 0) continue;
    CPixel32* dst = row(int32_t(top + r)) + x0;
    const uint8_t* ptr = code + offset;
    int64_t skip = x0 - left, count = x1 - x0;
    int32_t n, k;
    ptr = readHeader(ptr, n, k);
    while (skip > 0) {
      if (skip >= n) {
        ptr += n * perPixel[k] + after[k];
        skip -= n;
        ptr = readHeader(ptr, n, k);
      } else {
        ptr += skip * perPixel[k];
        n -= int32_t(skip);
        skip = 0;
      }
    }
    for (;;) {
      if (count <= n) {
        spans[k](ptr, dst, int32_t(count), item.alpha, shades);
        break;
      }
      spans[k](ptr, dst, n, item.alpha, shades);
      ptr += n * perPixel[k] + after[k];
      dst += n;
      count -= n;
      ptr = readHeader(ptr, n, k);
    }
  }
}

}  // namespace zun
