// Stored layer records: read, then compile, scale and draw whatever was accepted.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "CImageDrawItem.h"
#include "CImageLayerData.h"
#include "CLinearBitmap.h"
#include "CMemoryReader.h"

using namespace zun;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > INT32_MAX) return 0;
  // Copied from a stream without memory access: the same record must give the same
  // verdict and the same pixels as read in place.
  CMemoryReader copying(data, int32_t(size));
  CImageLayerData copied;
  copied.clear();
  CError* copyError = copied.read(copying);
  CMemoryReaderStatic in(data, int32_t(size));
  CImageLayerData layer;
  layer.clear();
  CError* e = layer.read(in);
  if ((e == nullptr) != (copyError == nullptr)) std::abort();
  CError::free(copyError);
  if (e) {
    CError::free(e);
    return 0;
  }
  if (copied.pixelBytes() != layer.pixelBytes() ||
      (layer.pixelBytes() &&
       std::memcmp(copied.pixelData(), layer.pixelData(), layer.pixelBytes()) != 0))
    std::abort();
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
