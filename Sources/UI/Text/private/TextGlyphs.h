#pragma once

// Glyph and picture geometry shared by the wrapper and the caption line.

#include <cmath>
#include <cstdint>

#include "CColor.h"
#include "CFont.h"
#include "CImage.h"

namespace zun::text_detail {

// The replacement glyph of a face that has one (165 images or more).
constexpr uint32_t kReplacementGlyph = 164;

// Image c of the face, else the face's replacement glyph, else null.
inline CImage* findGlyph(const CFont* face, uint32_t c) {
  if (!face) return nullptr;
  if (c < uint32_t(face->imageCount()))
    if (CImage* image = face->getImage(int32_t(c))) return image;
  if (face->imageCount() > int32_t(kReplacementGlyph))
    return face->getImage(int32_t(kReplacementGlyph));
  return nullptr;
}

// Text layout measures the first layer of an image; null for an image without layers.
inline CImageLayerData* measuredLayer(const CImage* image) {
  if (!image || image->layers.isEmpty()) return nullptr;
  return image->layers[0];
}

// Window pixels per layer pixel at visual scale s.
inline double layerFactor(const CImageLayerData& layer, double s) {
  return layer.scale != 0.0 ? s / layer.scale : 0.0;
}

inline double roundHalfAway(double x) {
  return CColor::roundHalfAway(x);
}

// A pixel position: rounded to 1/128, then to a whole pixel, halves away from zero.
inline double snapToPixel(double x) {
  return roundHalfAway(roundHalfAway(x * 128.0) / 128.0);
}

// Settings and positions count as unchanged within the magnitudes' rounding.
inline bool sameValue(double a, double b) {
  return std::fabs(a - b) <= (std::fabs(a) + std::fabs(b)) * 2.2204461e-16;
}

}  // namespace zun::text_detail
