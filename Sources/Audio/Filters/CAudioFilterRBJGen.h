#pragma once

// One second-order stage from "freq", "gain" (linear) and "bw" with the Audio EQ
// Cookbook formulas (types 0 .. 8) and two further second-order types (9: all-pass
// with pole radius q, 10: unity gain at 0 Hz and half the rate). The stage runs on the
// shaped biquad kernel that fits its coefficient shape.

#include "CAudioFilterGen.h"
#include "CError.h"

namespace zun {

class CAudioFilterRBJGen final : public CAudioFilterGen {
public:
  enum EType : int32_t {
    kLowPass,
    kHighPass,
    kBandPass,
    kBandPassPeakQ,
    kNotch,
    kAllPass,
    kPeaking,
    kLowShelf,
    kHighShelf,
    kAllPassRadius,
    kType10,
    kTypeCount
  };

  // type is the "type" text (0 when empty); flags as the attributes say. Fails for a
  // type outside 0 .. 10.
  CError* configure(const CString& typeText, bool isQ, bool isType2, bool isInverted, bool isGainQ,
                    const CString& context);

  // Normalised coefficients b0 b1 b2 a1 a2 and the shape of the process kernel (0
  // general, 1 low-pass, 2 high-pass, 3 band-pass, 4 notch); false when the
  // parameters are unusable.
  bool design(double freq, double gain, double bw, double sampleRate, double coefficients[5],
              int32_t* kind) const;

  void appendStages(CAudioFilterChain* chain, const CAudioFilterParams* params,
                    CDCDAWContext* context, double sampleRate) const override;

  int32_t type = kLowPass;
  bool isQ = false;
  bool isType2 = false;
  bool isInverted = false;
  bool isGainQ = false;
};

}  // namespace zun
