#pragma once

// A data set of numbered images with named ranges (".is" resources).
//
// Stored form: u32 version 1, then one QXDR packed block (id 0) holding
//   u32 range count; per range: u32 name length, UTF-8 name, u32 first, u32 last;
//   u32 image count (non-empty images); per image: u32 index, image record.
// The layers read their pixels in place from the unpacked block, which the set keeps
// for as long as its images live.

#include <cstdint>

#include "CArray.h"
#include "CDataSet.h"
#include "CError.h"
#include "CImage.h"
#include "CMap.h"
#include "CString.h"

namespace zun {

class CImageSet : public CDataSet {
public:
  // Image range: indices first..last (inclusive); look-ups use first only.
  struct CRange {
    int32_t first = 0;
    int32_t last = -1;
  };

  static constexpr uint32_t kTypeId = 0x73676D69;  // "imgs"
  static constexpr uint32_t kVersion = 1;
  // Highest image index a stored set may use: glyphs sit at their code point (within
  // the Basic Multilingual Plane), control images count from 0 or 1.
  static constexpr int32_t kMaxImageIndex = 0xFFFF;

  CImageSet() = default;
  ~CImageSet() override;
  CImageSet(const CImageSet&) = delete;
  CImageSet& operator=(const CImageSet&) = delete;

  uint32_t getTypeId() const override { return kTypeId; }
  // Replaces the contents. Another version, a damaged block, counts or indices the
  // bytes cannot back are errors; what was read before a failure stays.
  CError* read(CInputStream& stream) override;
  CError* write(COutputStream& stream) override;

  // Deletes every image (last to first) and every range; the block stays.
  void clear();
  // Stores image at index (ownership passes to the set), growing the array with empty
  // entries and deleting an image already there. A negative index deletes image.
  void setImage(int32_t index, CImage* image);
  // first of the named range; 0 when absent (logged unless the name is empty).
  int32_t findRange(const CString& name) const;

  int32_t imageCount() const { return images.count(); }
  // Image index, or null when the index is out of range or empty.
  CImage* getImage(int32_t index) const {
    return index >= 0 && index < images.count() ? images[index] : nullptr;
  }

  CPtrList<CImage> images;
  CMap<CString, CRange> ranges;
  CByteBuffer block;
};

}  // namespace zun
