#include "CImageLayer.h"

#include "CStreamFields.h"

namespace zun {

namespace {
const char* const kPath = "Sources/Other/CImageLayer";
}

CError* CImageLayer::read(CInputStream& in) {
  int16_t slot;
  if (CError* e = CStreamFields::readI16(in, slot))
    return CError::make(e, kPath, __LINE__, CString(), CString());
  colorSlot = slot;
  if (CError* e = CImageLayerData::read(in))
    return CError::make(e, kPath, __LINE__, CString(), CString());
  return nullptr;
}

CError* CImageLayer::write(COutputStream& out) const {
  if (CError* e = CStreamFields::writeI16(out, int16_t(colorSlot)))
    return CError::make(e, kPath, __LINE__, CString(), CString());
  if (CError* e = CImageLayerData::write(out))
    return CError::make(e, kPath, __LINE__, CString(), CString());
  return nullptr;
}

}  // namespace zun
