#pragma once

// The value-change record: which group, which run of elements and the new values. It
// points at the producer's arrays and item container and owns nothing.

#include <cmath>
#include <cstdint>

namespace zun {

class CAudioParamData;

// Group index of a record that stands for every group: the store takes the record's
// format, makes its values the defaults and writes them into group 0.
constexpr uint32_t kParamAllGroups = 9999;

// Bounds on what a record may ask of a store. Groups are processing channel groups and
// elements are short runs; anything past these comes from damaged or hostile input.
constexpr uint32_t kParamMaxGroups = 256;
constexpr uint32_t kParamMaxElements = 4096;
constexpr int32_t kParamMaxElementSize = 64;

enum : uint32_t { kParamDataFloat = 0, kParamDataString = 1, kParamDataRaw = 2 };

// Element size, data type and the two flags: a record fits a store only when they agree.
struct CAudioParamFormat {
  int32_t elementSize = 0;
  uint32_t dataType = 0;
  bool singleGroup = false;
  bool singleElement = false;

  bool operator==(const CAudioParamFormat& o) const {
    return elementSize == o.elementSize && dataType == o.dataType && singleGroup == o.singleGroup &&
           singleElement == o.singleElement;
  }
};

struct CAudioParamChange {
  uint32_t group = 0;
  uint32_t first = 0;
  int32_t count = 0;
  uint8_t truncate = 0;
  const void* sender = nullptr;  // never streamed
  int32_t elementSize = 1;
  uint32_t dataType = kParamDataFloat;
  uint8_t singleGroup = 0;
  uint8_t singleElement = 0;
  const double* values = nullptr;  // count * elementSize values
  const CAudioParamData* data = nullptr;

  CAudioParamFormat format() const {
    return {elementSize, dataType, singleGroup != 0, singleElement != 0};
  }
  void setFormat(const CAudioParamFormat& f) {
    elementSize = f.elementSize;
    dataType = f.dataType;
    singleGroup = f.singleGroup;
    singleElement = f.singleElement;
  }
  // Whether the record's numbers lie within the bounds above (group 9999 aside).
  bool isWithinBounds() const {
    if (count < 0 || elementSize < 1 || elementSize > kParamMaxElementSize) return false;
    // Text and raw values are one item id per element.
    if (dataType > kParamDataRaw || (dataType != kParamDataFloat && elementSize != 1)) return false;
    if (group != kParamAllGroups && group >= kParamMaxGroups) return false;
    return uint64_t{first} + uint64_t(count) <= kParamMaxElements;
  }
};

// Rounding of the parameter layer: halves away from zero.
inline int64_t paramRound(double x) {
  if (!std::isfinite(x)) return 0;
  const double r = x >= 0 ? std::floor(x + 0.5) : -std::floor(0.5 - x);
  if (r >= 9.2e18) return INT64_MAX;
  if (r <= -9.2e18) return INT64_MIN;
  return static_cast<int64_t>(r);
}
inline int32_t paramRound32(double x) {
  return static_cast<int32_t>(paramRound(x));
}

// Item id held by a text or raw value.
inline uint32_t paramItemId(double v) {
  return static_cast<uint32_t>(paramRound(v));
}

}  // namespace zun
