#pragma once

// Writes image-set (".is") and font (".fnt") bytes from plain descriptions of ranges,
// images and layer pixels, laid out field by field from the formats' descriptions, so
// that the readers are checked against bytes they did not write themselves.

#include <cstdint>
#include <string>
#include <vector>

#include "support/LayerFixtures.h"

namespace zun::fixtures {

struct FixtureRange {
  std::string name;
  uint32_t first = 0, last = 0;
};

struct FixtureLayer {
  int16_t colorSlot = 0;
  LayerRecord record;
};

struct FixtureImage {
  uint32_t index = 0;
  std::vector<FixtureLayer> layers;
  int32_t layerCountOverride = INT32_MIN;  // stored instead of layers.size() when set
};

struct FixtureSet {
  uint32_t version = 1;
  uint32_t blockId = 0;
  std::vector<FixtureRange> ranges;
  std::vector<FixtureImage> images;
  int64_t rangeCountOverride = -1;  // stored instead of ranges.size() when not negative
  int64_t imageCountOverride = -1;  // stored instead of images.size() when not negative
  std::vector<uint8_t> trailing;    // unpacked bytes after the last image

  // The unpacked contents.
  std::vector<uint8_t> contents() const;
  // The resource: version, then the packed block of the contents.
  std::vector<uint8_t> bytes() const;
};

struct FixtureFont {
  uint32_t version = 1;
  FixtureSet set;
  double ascent = 0, descent = 0, thirdMetric = 0, height = 0;
  std::vector<uint8_t> trailing;  // after the metrics

  std::vector<uint8_t> bytes() const;
};

// A layer of w x h pixels of bpp bytes (scale 2.0), pixels filled by a pattern of seed.
FixtureLayer patternLayer(int16_t w, int16_t h, int16_t bpp, int16_t colorSlot, uint8_t seed);

// The packed block of contents (id, sizes, header checksum, packed bytes).
std::vector<uint8_t> packedBlock(const std::vector<uint8_t>& contents, uint32_t id);

// The bytes of a resource laid out as the embedded-resource table expects (u32 size, then
// the bytes).
std::vector<uint8_t> embeddedForm(const std::vector<uint8_t>& bytes);

}  // namespace zun::fixtures
