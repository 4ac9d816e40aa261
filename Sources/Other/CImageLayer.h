#pragma once

// One layer of an image: a pixel block (CImageLayerData, which also holds the colour
// slot) drawn with the ramp of its colour slot. Stored as an i16 colour slot followed by
// the layer-data record.

#include "CError.h"
#include "CImageLayerData.h"
#include "CStream.h"

namespace zun {

class CImageLayer : public CImageLayerData {
public:
  CImageLayer() = default;

  // The layer record: colour slot (sign-extended), then the layer data.
  CError* read(CInputStream& in);
  // The low 16 bits of the colour slot, then the layer data.
  CError* write(COutputStream& out) const;

  // Smallest layer record: the colour slot, the layer-data fields and the byte count.
  static constexpr uint32_t kMinRecordBytes = 2 + kRecordHeaderBytes;
};

}  // namespace zun
