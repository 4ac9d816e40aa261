#pragma once

// The 32-bit software canvas every view paints into. Rows follow each other top to
// bottom, stride = width * 4. The drawing operations do not clip: callers hand in
// rectangles that lie inside the canvas (copyRectWithOffset is the exception).

#include <cstdint>

#include "CArray.h"
#include "CColor.h"
#include "CError.h"
#include "CPixel32.h"
#include "CZunMemAllocator.h"

namespace zun {

struct CRect32 {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
};

struct COffset32 {
  int32_t dx;
  int32_t dy;
};

class CStrokeMask;
struct CImageDrawItem;

class CLinearBitmap : public CZunMemAllocator {
public:
  // Opacity to integer alpha: round(32768 * opacity), halves away from zero.
  static int32_t alphaOf(double opacity);
  static constexpr int32_t kMinAlpha = 129;       // below: nothing is drawn
  static constexpr int32_t kOpaqueAlpha = 32640;  // from here: a plain store

  CLinearBitmap() = default;
  virtual ~CLinearBitmap();
  CLinearBitmap(const CLinearBitmap&) = delete;
  CLinearBitmap& operator=(const CLinearBitmap&) = delete;

  // New size; the old pixels are not kept (the same size keeps them, even with clear).
  // A size whose byte count does not fit in 31 bits, or a negative one, is refused.
  virtual CError* resize(int32_t width, int32_t height, bool clear);

  void fillRect(const CRect32& rect, const CColorRamp& ramp, int32_t index, double opacity);
  void xorRect(const CRect32& rect, uint8_t alpha, uint8_t red, uint8_t green, uint8_t blue);
  void drawHLine(int32_t x1, int32_t x2, int32_t y, int32_t red, int32_t green, int32_t blue,
                 int32_t alpha);
  void drawVLine(int32_t x, int32_t y1, int32_t y2, int32_t red, int32_t green, int32_t blue,
                 int32_t alpha);
  void copyFrom(const CLinearBitmap& source);
  void copyRectFrom(const CLinearBitmap& source, const CRect32& rect);
  // Copies rect of the source to rect moved by offset, clipped to both canvases.
  void copyRectWithOffset(const CLinearBitmap& source, const COffset32& offset,
                          const CRect32& rect);
  void blendFrom(const CLinearBitmap& source, double opacity);
  void blendRectFrom(const CLinearBitmap& source, const CRect32& rect, double opacity);
  void lighten();

  // Draws a prepared layer item with its origin at (x, y), clipped to clip.
  void drawImageLayer(const CImageDrawItem& item, int32_t x, int32_t y, const CRect32& clip);

  CPixel32* row(int32_t y) {
    return reinterpret_cast<CPixel32*>(reinterpret_cast<uint8_t*>(pixels) + ptrdiff_t(y) * stride);
  }
  const CPixel32* row(int32_t y) const {
    return reinterpret_cast<const CPixel32*>(reinterpret_cast<const uint8_t*>(pixels) +
                                             ptrdiff_t(y) * stride);
  }
  CPixel32& at(int32_t x, int32_t y) { return row(y)[x]; }
  const CPixel32& at(int32_t x, int32_t y) const { return row(y)[x]; }

  CPixel32* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;
  CStrokeMask* strokeMask = nullptr;
  CArray<int32_t, 16> rowTable;

protected:
  void freePixels();
};

// The shade a fill draws: shade index of the ramp with the fourth byte 255, white when
// the index is out of range or the ramp has no shades.
CPixel32 rampColor(const CColorRamp* ramp, int32_t index);

}  // namespace zun
