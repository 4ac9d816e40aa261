#pragma once

// First-order stage from "freq": a one-pole low-pass at exactly half power at freq
// (type 0), the input minus that low-pass (type 1), or that high-pass scaled to -3 dB at
// freq (type 2). The kernels glide to new coefficients over 15 ms.

#include "CAudioFilterGen.h"
#include "CError.h"

namespace zun {

class CAudioFilterLPHP1Gen final : public CAudioFilterGen {
public:
  enum EType : int32_t { kLowPass, kHighPass, kHighPassGain, kTypeCount };

  // type is the "type" text (0 when empty); fails for a type outside 0 .. 2.
  CError* configure(const CString& typeText, const CString& context);

  // Coefficients b0, b1, a1; false when freq is above half the rate.
  bool design(double freq, double sampleRate, double coefficients[3]) const;

  void appendStages(CAudioFilterChain* chain, const CAudioFilterParams* params,
                    CDCDAWContext* context, double sampleRate) const override;

  int32_t type = kLowPass;
};

}  // namespace zun
