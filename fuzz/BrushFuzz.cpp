// Stored brushes: read, then stroke with whatever was accepted.

#include <cstddef>
#include <cstdint>

#include "CBrush.h"
#include "CGraphFill.h"
#include "CMemoryReader.h"
#include "CStrokeMask.h"

using namespace zun;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > INT32_MAX) return 0;
  CMemoryReaderStatic in(data, int32_t(size));
  CBrush brush;
  if (CError* e = brush.read(in)) {
    CError::free(e);
    return 0;
  }
  if (!(brush.size > 0.05) || brush.size > 1e6) brush.size = 1.0;  // bound the step count
  CColorRamp ramp;
  CColor::buildLinearRamp(ramp, 0, 255, 0);
  CLinearBitmap canvas;
  if (CError* e = canvas.resize(48, 32, true)) {
    CError::free(e);
    return 0;
  }
  const CGraphPoint pts[] = {{-5, 3}, {20.25, 30.5}, {47.9, 0.1}, {60, 40}};
  CGraphFill g;
  g.points = pts;
  g.count = 4;
  g.ramp = &ramp;
  g.brush = &brush;
  strokeGraph(canvas, g, 0, 0, CRect32{0, 0, 48, 32});
  strokeGraphColumns(canvas, g, 2, -1, CRect32{4, 4, 30, 20});
  stampPolyline(canvas, g, 0, 0, CRect32{0, 0, 48, 32});
  return 0;
}
