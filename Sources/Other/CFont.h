#pragma once

// A font: an image set whose images are the glyphs of one typeface at the index of their
// code point (one 1-byte coverage layer each, with the glyph's advance), plus four
// metrics in pixels at window scale 1 (".fnt" resources).
//
// Stored form: u32 font version 1, the image-set form, then f64 ascent, descent,
// thirdMetric and height.

#include "CImageSet.h"

namespace zun {

class CFont : public CImageSet {
public:
  static constexpr uint32_t kTypeId = 0x746E6F66;  // "font"

  CFont() = default;
  ~CFont() override = default;

  uint32_t getTypeId() const override { return kTypeId; }
  // Another font version is refused and leaves the font as it was.
  CError* read(CInputStream& stream) override;
  CError* write(COutputStream& stream) override;

  double ascent = 0.0;
  double descent = 0.0;
  // Stored with the others and written back; the text code does not use it.
  double thirdMetric = 0.0;
  double height = 0.0;
};

}  // namespace zun
