// Stored layer records: read, then compile, scale and draw whatever was accepted.

#include <cstddef>
#include <cstdint>

#include "CByteStream.h"
#include "CImageDrawItem.h"
#include "CImageLayerData.h"
#include "CLinearBitmap.h"

using namespace zun;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  CMemoryByteSource in(data, uint32_t(size));
  CImageLayerData layer;
  layer.clear();
  if (CError* e = layer.read(in)) {
    CError::free(e);
    return 0;
  }
  // Keep the work bounded: the reader accepts any size the bytes back up.
  if (int64_t{layer.width} * layer.height > 4096) return 0;
  CColorRamp ramp;
  CColor::buildLinearRamp(ramp, 200, 100, 50);
  CLinearBitmap canvas;
  if (CError* e = canvas.resize(64, 64, true)) {
    CError::free(e);
    return 0;
  }
  for (double scale : {2.0, 1.0, 1.5}) {
    if (layer.scale != 0 && scale / layer.scale > 4) continue;
    CImageLayerData* copy = layer.getScaled(scale);
    for (double opacity : {1.0, 0.5}) {
      CImageDrawItem item;
      CImageDrawItem::init(item, copy, &ramp, false, opacity);
      canvas.drawImageLayer(item, 10, 10, CRect32{0, 0, 64, 64});
      canvas.drawImageLayer(item, -20, 30, CRect32{5, 5, 40, 40});
    }
  }
  return 0;
}
