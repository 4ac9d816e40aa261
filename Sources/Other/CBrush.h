#pragma once

// A round anti-aliased brush: 8-bit coverage images of a disc, one per sub-pixel phase.
// Stamp block: one image of S*P by S*P bytes (P = 2^b); the stamp of phase (px, py) is the
// S x S square at row py * S, column px * S.
//
// Stored form: f64 centre, f64 size, u32 stamp size, u32 sub-pixel bits, then the stamp
// block as a u32 byte count and the bytes.

#include <pthread.h>

#include <cstdint>

#include "CArray.h"
#include "CStream.h"
#include "CError.h"
#include "CMap.h"

namespace zun {

class CBrush;

// Brushes by exact size, built once; the owner keeps it until the component is unloaded.
class CBrushCache {
public:
  CBrushCache();
  ~CBrushCache();
  CBrushCache(const CBrushCache&) = delete;
  CBrushCache& operator=(const CBrushCache&) = delete;

  pthread_mutex_t mutex;
  CMap<double, CBrush>* map;
};

class CBrush {
public:
  static constexpr uint32_t kMaxStampSize = 16;
  static constexpr uint32_t kMaxSubPixelBits = 6;

  void build(uint32_t subPixelBits, double size);
  static CBrush* getCached(CBrushCache& cache, double size);
  // Reads the stored form. The stamp size must be 1..16, the sub-pixel bits 0..6 and the
  // block exactly P*P*S*S bytes; otherwise the brush is left as it was.
  CError* read(CInputStream& in);
  CError* write(COutputStream& out) const;
  static CError* skipBlock(CInputStream& in);
  void clear();
  // One disc of diameter d centred at (cx, cy) into an n x n image.
  static void renderDisc(int32_t n, uint8_t* destination, int32_t stride, double diameter,
                         double cx, double cy);

  const uint8_t* stamps() const { return externalStamps ? externalStamps : stampBlock.data(); }

  double centre = 0.0;
  CByteBuffer stampBlock;
  const uint8_t* externalStamps = nullptr;
  double size = 0.0;
  uint32_t stampSize = 0;
  uint32_t subPixelBits = 0;
};

}  // namespace zun
