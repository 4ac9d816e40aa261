#pragma once

// One second-order stage from "freq", "gain" (linear) and "bw" (octaves) with designs
// that prescribe the response at half the sample rate from the analog prototype
// instead of warping it there: three peaking equalisers (types 0 .. 2) and three
// band-pass filters (types 3 .. 5). Every stage runs on the general biquad kernel.

#include "CAudioFilterGen.h"
#include "CError.h"

namespace zun {

class CAudioFilterMagnusGen final : public CAudioFilterGen {
public:
  static constexpr int32_t kTypeCount = 6;

  // type is the "type" text (0 when empty); fails for a type outside 0 .. 5.
  CError* configure(const CString& typeText, const CString& context);

  // Normalised coefficients b0 b1 b2 a1 a2; false when freq is above half the rate.
  bool design(double freq, double gain, double bw, double sampleRate, double coefficients[5]) const;

  void appendStages(CAudioFilterChain* chain, const CAudioFilterParams* params,
                    CDCDAWContext* context, double sampleRate) const override;

  int32_t type = 0;
};

}  // namespace zun
