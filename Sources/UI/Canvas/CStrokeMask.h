#pragma once

// The 8-bit coverage mask of a canvas's brush strokes. Mask column = canvas column + 16,
// mask row = canvas row + 16. Each of the height + 32 rows holds an i32 first and an
// i32 end (the covered span [first, end); first = -1 marks an empty row), then
// width + 32 coverage bytes.

#include <cstdint>
#include <cstring>

#include "CBrush.h"
#include "CColor.h"
#include "CGraphFill.h"
#include "CLinearBitmap.h"

namespace zun {

class CStrokeMask {
public:
  CStrokeMask() = default;
  ~CStrokeMask();
  CStrokeMask(const CStrokeMask&) = delete;
  CStrokeMask& operator=(const CStrokeMask&) = delete;

  void init(int32_t width, int32_t height);
  // Makes sure the canvas has a mask of its size.
  static CStrokeMask& attach(CLinearBitmap& canvas);
  void strokePolyline(const CGraphPoint* points, int32_t count, const CBrush& brush, double dx,
                      double dy);
  // n stamps from (x, y) in steps; positions have 20 fraction bits and are kept in 64
  // bits, so no canvas size overflows them.
  void stamp(int64_t x, int64_t y, int64_t stepX, int64_t stepY, int64_t n);
  void composite(CLinearBitmap& canvas, const CRect32& clip, const CColorRamp* ramp,
                 uint32_t colorIndex, double opacity);

  // The span of a mask row (rows are not 4-byte aligned, hence the copies).
  int32_t spanFirst(int32_t maskRow) const { return readI32(maskRow, 0); }
  int32_t spanEnd(int32_t maskRow) const { return readI32(maskRow, 4); }
  void setSpanFirst(int32_t maskRow, int32_t v) { writeI32(maskRow, 0, v); }
  void setSpanEnd(int32_t maskRow, int32_t v) { writeI32(maskRow, 4, v); }
  uint8_t* rowBytes(int32_t maskRow) { return buffer + size_t(maskRow) * size_t(rowStride) + 8; }

private:
  int32_t readI32(int32_t maskRow, int at) const {
    int32_t v;
    std::memcpy(&v, buffer + size_t(maskRow) * size_t(rowStride) + at, 4);
    return v;
  }
  void writeI32(int32_t maskRow, int at, int32_t v) {
    std::memcpy(buffer + size_t(maskRow) * size_t(rowStride) + at, &v, 4);
  }

public:
  const uint8_t* stamps = nullptr;
  int32_t stampStride = 0;
  int32_t stampSize = 0;
  int32_t subPixelBits = 0;
  int32_t phaseMask = 0;
  int32_t fractionShift = 20;
  int32_t width = 0;
  int32_t height = 0;
  uint8_t* buffer = nullptr;
  int32_t rowStride = 0;
};

}  // namespace zun
