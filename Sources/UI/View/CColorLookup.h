#pragma once

// The colour scheme as the views see it: a colour name at a gradient position. The palette
// (Sources/UI/Colors) implements it above the views, so the views never include the scheme.
// Main thread.

#include "CColor.h"
#include "CString.h"

namespace zun {

class CColorLookup {
public:
  // Never null: the colour's ramp, its hover ramp for a hover name, or the default.
  virtual CColorRamp* getColor(const CString& name, double t) = 0;
  // The ramp that answers names the scheme does not know.
  virtual CColorRamp* defaultColor() = 0;

protected:
  ~CColorLookup() = default;
};

}  // namespace zun
