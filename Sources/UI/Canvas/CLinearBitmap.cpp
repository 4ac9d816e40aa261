#include "CLinearBitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CPixelBlend.h"
#include "CStrokeMask.h"

namespace zun {

namespace {
const char* const kPath = "Sources/UI/CLinearBitmap";

inline void fillPixels(CPixel32* p, int32_t n, CPixel32 c) {
  for (int32_t i = 0; i < n; ++i) p[i] = c;
}
}  // namespace

int32_t CLinearBitmap::alphaOf(double opacity) {
  double a = CColor::roundHalfAway(32768.0 * opacity);
  if (!(a > -1e9)) return a > 0 ? 1000000000 : -1000000000;  // NaN lands here as well
  if (a > 1e9) return 1000000000;
  return int32_t(a);
}

CPixel32 rampColor(const CColorRamp* ramp, int32_t index) {
  if (!ramp || !ramp->shades || index < 0 || index > 255) return CPixel32{255, 255, 255, 255};
  CPixel32 c = ramp->shades[index];
  c.alpha = 255;
  return c;
}

CLinearBitmap::~CLinearBitmap() {
  freePixels();
  if (strokeMask) poolDelete(strokeMask);
}

void CLinearBitmap::freePixels() {
  if (pixels) CZunMemAllocator::free(pixels);
  pixels = nullptr;
}

CError* CLinearBitmap::resize(int32_t newWidth, int32_t newHeight, bool clear) {
  if (newWidth == width && newHeight == height) return nullptr;
  if (newWidth < 0 || newHeight < 0 || int64_t{newWidth} * 4 * newHeight > INT32_MAX)
    return CError::make(nullptr, kPath, __LINE__, "",
                        "@zunstr_CLinearBitmap_resize_BadSize Canvas size %1 x %2 is not "
                        "supported.",
                        CString::fromInt(newWidth), CString::fromInt(newHeight));
  freePixels();
  if (newWidth == 0 || newHeight == 0) {
    width = height = stride = 0;
    return nullptr;
  }
  width = newWidth;
  height = newHeight;
  stride = newWidth * 4;
  size_t bytes = size_t(stride) * size_t(height);
  pixels = static_cast<CPixel32*>(CZunMemAllocator::alloc(bytes));
  if (clear) std::memset(pixels, 0, bytes);
  return nullptr;
}

void CLinearBitmap::fillRect(const CRect32& rect, const CColorRamp& ramp, int32_t index,
                             double opacity) {
  int32_t a = alphaOf(opacity * ramp.opacity);
  if (a < kMinAlpha) return;
  CPixel32 c = rampColor(&ramp, index);
  if (rect.width < 1 || rect.height < 1) return;
  for (int32_t y = rect.y; y < rect.y + rect.height; ++y) {
    CPixel32* p = row(y) + rect.x;
    if (a >= kOpaqueAlpha)
      fillPixels(p, rect.width, c);
    else
      CPixelBlend::blendToColor(p, size_t(rect.width), c, a);
  }
}

void CLinearBitmap::xorRect(const CRect32& rect, uint8_t alpha, uint8_t red, uint8_t green,
                            uint8_t blue) {
  if (rect.width < 1 || rect.height < 1) return;
  for (int32_t y = rect.y; y < rect.y + rect.height; ++y) {
    CPixel32* p = row(y) + rect.x;
    for (int32_t i = 0; i < rect.width; ++i) {
      p[i].red ^= red;
      p[i].green ^= green;
      p[i].blue ^= blue;
      p[i].alpha ^= alpha;
    }
  }
}

void CLinearBitmap::drawHLine(int32_t x1, int32_t x2, int32_t y, int32_t red, int32_t green,
                              int32_t blue, int32_t alpha) {
  if (x2 < x1) return;
  CPixel32 c{uint8_t(red), uint8_t(green), uint8_t(blue), 255};
  CPixel32* p = row(y) + x1;
  if (alpha >= kOpaqueAlpha)
    fillPixels(p, x2 - x1 + 1, c);
  else
    CPixelBlend::blendToColor(p, size_t(x2 - x1 + 1), c, alpha < 0 ? 0 : alpha);
}

void CLinearBitmap::drawVLine(int32_t x, int32_t y1, int32_t y2, int32_t red, int32_t green,
                              int32_t blue, int32_t alpha) {
  if (y2 < y1) return;
  CPixel32 c{uint8_t(red), uint8_t(green), uint8_t(blue), 255};
  for (int32_t y = y1; y <= y2; ++y) {
    if (alpha >= kOpaqueAlpha)
      at(x, y) = c;
    else
      blendPixel(at(x, y), c, alpha < 0 ? 0 : alpha);
  }
}

void CLinearBitmap::copyFrom(const CLinearBitmap& source) {
  if (source.width != width || source.height != height) {
    if (CError* e = resize(source.width, source.height, false)) {
      CError::free(e);
      return;
    }
  }
  if (!pixels || !source.pixels) return;
  if (stride == source.stride) {
    std::memcpy(pixels, source.pixels, size_t(height) * size_t(stride));
  } else {
    for (int32_t y = 0; y < height; ++y) std::memcpy(row(y), source.row(y), size_t(width) * 4);
  }
}

void CLinearBitmap::copyRectFrom(const CLinearBitmap& source, const CRect32& rect) {
  if (source.width != width || source.height != height) {
    if (CError* e = resize(source.width, source.height, false)) {
      CError::free(e);
      return;
    }
  }
  if (!pixels || !source.pixels || rect.width < 1 || rect.height < 1) return;
  if (stride == source.stride && rect.width == width && rect.height == height) {
    std::memcpy(pixels, source.pixels, size_t(rect.height) * size_t(stride));
    return;
  }
  for (int32_t y = rect.y; y < rect.y + rect.height; ++y)
    std::memcpy(row(y) + rect.x, source.row(y) + rect.x, size_t(rect.width) * 4);
}

void CLinearBitmap::copyRectWithOffset(const CLinearBitmap& source, const COffset32& offset,
                                       const CRect32& rect) {
  // Source columns [sx0, sx1) and rows [sy0, sy1), cut to the source canvas and then to
  // what lands inside this canvas.
  int64_t sx0 = rect.x, sx1 = int64_t{rect.x} + rect.width;
  int64_t sy0 = rect.y, sy1 = int64_t{rect.y} + rect.height;
  sx0 = std::max<int64_t>(sx0, 0);
  sy0 = std::max<int64_t>(sy0, 0);
  sx1 = std::min<int64_t>(sx1, source.width);
  sy1 = std::min<int64_t>(sy1, source.height);
  sx0 = std::max<int64_t>(sx0, -int64_t{offset.dx});
  sy0 = std::max<int64_t>(sy0, -int64_t{offset.dy});
  sx1 = std::min<int64_t>(sx1, int64_t{width} - offset.dx);
  sy1 = std::min<int64_t>(sy1, int64_t{height} - offset.dy);
  if (sx1 <= sx0 || sy1 <= sy0 || !pixels || !source.pixels) return;
  for (int64_t y = sy0; y < sy1; ++y)
    std::memcpy(row(int32_t(y + offset.dy)) + (sx0 + offset.dx), source.row(int32_t(y)) + sx0,
                size_t(sx1 - sx0) * 4);
}

void CLinearBitmap::blendFrom(const CLinearBitmap& source, double opacity) {
  if (width < 1 || source.width != width || source.height != height) return;
  int32_t a = alphaOf(opacity);
  if (a < kMinAlpha) return;
  if (a >= kOpaqueAlpha) {
    copyFrom(source);
    return;
  }
  for (int32_t y = 0; y < height; ++y)
    CPixelBlend::blendBytes(reinterpret_cast<uint8_t*>(row(y)),
                            reinterpret_cast<const uint8_t*>(source.row(y)), size_t(width) * 4, a);
}

void CLinearBitmap::blendRectFrom(const CLinearBitmap& source, const CRect32& rect,
                                  double opacity) {
  if (rect.width < 1 || source.width != width || source.height != height) return;
  int32_t a = alphaOf(opacity);
  if (a < kMinAlpha) return;
  if (a >= kOpaqueAlpha) {
    copyRectFrom(source, rect);
    return;
  }
  for (int32_t y = rect.y; y < rect.y + rect.height; ++y)
    CPixelBlend::blendBytes(reinterpret_cast<uint8_t*>(row(y) + rect.x),
                            reinterpret_cast<const uint8_t*>(source.row(y) + rect.x),
                            size_t(rect.width) * 4, a);
}

void CLinearBitmap::lighten() {
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* p = reinterpret_cast<uint8_t*>(row(y));
    for (int32_t i = 0; i < width * 4; ++i)
      if (p[i] < 240) p[i] = uint8_t(p[i] + 16);
  }
}

}  // namespace zun
