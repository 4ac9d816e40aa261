#include "CImage.h"

#include "CStreamFields.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {
const char* const kPath = "Sources/Other/CImage";
}

CError* CImage::read(CInputStream& in) {
  for (int32_t i = 0; i < layers.count(); ++i) poolDelete(layers[i]);
  layers.clear();
  int16_t count;
  if (CError* e = CStreamFields::readI16(in, count))
    return CError::make(e, kPath, __LINE__, CString(), CString());
  if (count <= 0) return nullptr;
  const int64_t left = CStreamFields::remaining(in);
  if (left >= 0 && int64_t{count} * CImageLayer::kMinRecordBytes > left)
    return CError::make(nullptr, kPath, __LINE__, CString(),
                        "@zunstr_CImage_read_TooManyLayers Layer count %1 does not fit in the %2 "
                        "bytes left.",
                        CString::fromInt64(count), CString::fromInt64(left));
  layers.setCapacity(count);
  for (int32_t i = 0; i < count; ++i) {
    CImageLayer* layer = poolNew<CImageLayer>();
    layers.add(layer);
    if (CError* e = layer->read(in)) return CError::make(e, kPath, __LINE__, CString(), CString());
  }
  return nullptr;
}

CError* CImage::write(COutputStream& out) const {
  if (CError* e = CStreamFields::writeI16(out, int16_t(layers.count())))
    return CError::make(e, kPath, __LINE__, CString(), CString());
  for (int32_t i = 0; i < layers.count(); ++i)
    if (CError* e = layers[i]->write(out))
      return CError::make(e, kPath, __LINE__, CString(), CString());
  return nullptr;
}

}  // namespace zun
