// Image-set resources: the input is either a whole resource (first byte even) or the
// unpacked contents of one (first byte odd), which are packed with a valid header first
// so that the contents reader is reached. What reads writes back and reads again alike.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "CArray.h"
#include "CImageSet.h"
#include "CMemoryReader.h"
#include "CStreamFields.h"
#include "CWriteSeqBuffer.h"

using namespace zun;

namespace {

void drawLayers(CImageSet& set) {
  for (int32_t i = 0; i < set.imageCount(); ++i) {
    CImage* image = set.getImage(i);
    if (!image) continue;
    for (CImageLayer* layer : image->layers) {
      // Bounded work: the reader accepts any size its bytes back up.
      if (int64_t{layer->width} * layer->height > 4096) continue;
      int32_t w, h, x, y;
      double phaseX, phaseY, step;
      layer->calcScaledGeometry(w, h, x, y, phaseX, phaseY, step, 1.0);
      if (int64_t{w} * h > 16384) continue;
      layer->getScaled(1.0);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > INT32_MAX / 2) return 0;
  CByteBuffer resource;
  if (data[0] & 1) {
    CByteBuffer contents;
    contents.resize(uint32_t(size - 1));
    if (size > 1) std::memcpy(contents.data(), data + 1, size - 1);
    CWriteSeqBuffer out;
    CError::free(CStreamFields::writeU32(out, 1));
    CError::free(out.writeCompressedDataQXDR(contents, 0));
    out.copyTo(resource);
  } else {
    resource.resize(uint32_t(size - 1));
    if (size > 1) std::memcpy(resource.data(), data + 1, size - 1);
  }

  CImageSet set;
  CMemoryReaderStatic in(resource.data(), int32_t(resource.size()));
  if (CError* e = set.read(in)) {
    CError::free(e);
    drawLayers(set);  // what was kept before the failure stays usable
    return 0;
  }
  drawLayers(set);
  CWriteSeqBuffer out;
  if (CError* e = set.write(out)) {
    CError::free(e);
    std::abort();
  }
  CByteBuffer written;
  out.copyTo(written);
  CImageSet back;
  CMemoryReaderStatic again(written.data(), int32_t(written.size()));
  if (CError* e = back.read(again)) {
    CError::free(e);
    std::abort();
  }
  if (back.ranges.count() != set.ranges.count()) std::abort();
  for (int32_t i = 0; i < set.imageCount(); ++i) {
    CImage* a = set.getImage(i);
    CImage* b = back.getImage(i);
    if ((a == nullptr) != (b == nullptr)) std::abort();
    if (a && a->layers.count() != b->layers.count()) std::abort();
  }
  return 0;
}
