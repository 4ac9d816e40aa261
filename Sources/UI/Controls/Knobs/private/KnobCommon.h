#pragma once

// What the knob's three source files share: location names, rounding, the tolerance of
// one double epsilon and the readers of event data.

#include <cmath>
#include <cstdint>

#include "CArray.h"
#include "CAttrValue.h"
#include "CColor.h"
#include "CError.h"

namespace zun::knob {

inline constexpr const char* kKnobPath = "Sources/UI/Controls/CKnob";
inline constexpr const char* kKnobHeader = "Sources/UI/Controls/CKnob";
inline constexpr double kEpsilon = 2.2204461e-16;

// Halves away from zero.
inline double round(double x) {
  return CColor::roundHalfAway(x);
}

inline int32_t roundInt(double x) {
  const double r = round(x);
  if (!(r > -2147483648.0)) return INT32_MIN;
  if (!(r < 2147483647.0)) return INT32_MAX;
  return int32_t(r);
}

// Equal within one double epsilon of their magnitudes.
inline bool equal(double a, double b) {
  return std::fabs(a - b) <= (std::fabs(a) + std::fabs(b)) * kEpsilon;
}

inline void drop(CError* e) {
  if (!e) return;
  CError::log(e);
  CError::free(e);
}

inline bool flag(CAttrMap& data, const char* key) {
  auto* n = data.find(CString(key));
  return n && n->value.getBool();
}

inline int32_t integer(CAttrMap& data, const char* key) {
  auto* n = data.find(CString(key));
  return n ? n->value.getInt() : 0;
}

inline double number(CAttrMap& data, const char* key) {
  auto* n = data.find(CString(key));
  return n ? n->value.getDouble() : 0.0;
}

inline bool contains(const CArray<int32_t>& a, int32_t v) {
  for (int32_t x : a)
    if (x == v) return true;
  return false;
}

}  // namespace zun::knob
