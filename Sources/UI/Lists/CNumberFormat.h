#pragma once

// printf formats for one double that come from the user-interface description. Only a
// format with exactly one floating conversion (%[flags][width][.precision] and f, e or g,
// either case) and any number of "%%" is used; anything else could read arguments that
// are not there.

#include <cstdint>

#include "CString.h"

namespace zun {

class CNumberFormat {
public:
  static constexpr const char* kFallback = "%.1f";

  static bool isValid(const CString& format);
  // value printed with format (which must be valid) into at most bytes - 1 characters.
  static CString print(const CString& format, double value, int32_t bytes);
};

}  // namespace zun
