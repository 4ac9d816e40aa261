#pragma once

// The prepared draw of one compiled layer: the layer, the shades it is drawn in and its
// opacity as a fixed-point alpha (32768 = opaque; 0 draws nothing).

#include <cstdint>

#include "CColor.h"
#include "CImageLayerData.h"

namespace zun {

struct CImageDrawItem {
  // Sets the item up; an opacity below 0.005 (or NaN), or an empty layer, leaves
  // alpha 0.
  static void init(CImageDrawItem& item, CImageLayerData* layer, const CColorRamp* ramp,
                   bool absolute, double opacity);

  int32_t width = 0;
  int32_t height = 0;
  int32_t x = 0;
  int32_t y = 0;
  CImageDrawItem* next = nullptr;
  const CPixel32* shades = nullptr;
  const CImageLayerData* layer = nullptr;
  int32_t bytesPerPixel = 0;
  int32_t alpha = 0;
  double opacity = 0.0;
  const CColorRamp* ramp = nullptr;
  uint8_t absolute = 0;
  uint8_t translucent = 0;
};

}  // namespace zun
