#pragma once

// An image of an image set or font: a stack of layers drawn from the first (bottom) to
// the last. Stored as an i16 layer count followed by the layer records.

#include "CArray.h"
#include "CCheckedObject.h"
#include "CError.h"
#include "CImageLayer.h"
#include "CStream.h"

namespace zun {

class CImage : public CCheckedObject {
public:
  CImage() = default;
  virtual ~CImage() = default;
  CImage(const CImage&) = delete;
  CImage& operator=(const CImage&) = delete;

  // Replaces the layers with the stored ones. A layer count of 0 or less gives an image
  // without layers; a count the remaining bytes cannot hold is refused before any room
  // is made. On failure the layers read so far stay.
  CError* read(CInputStream& in);
  CError* write(COutputStream& out) const;

  // Owned; drawn from first to last.
  CPtrList<CImageLayer> layers;
};

}  // namespace zun
