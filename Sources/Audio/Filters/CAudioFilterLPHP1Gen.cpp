#include "CAudioFilterLPHP1Gen.h"

#include <cmath>
#include <numbers>

namespace zun {

CError* CAudioFilterLPHP1Gen::configure(const CString& typeText, const CString& context) {
  const int32_t t = typeText.isEmpty() ? 0 : typeText.toInt(0);
  if (uint32_t(t) >= uint32_t(kTypeCount))
    return CError::make(nullptr, CString("Sources/Audio/Filters/CAudioFilterLPHP1Gen"), 19, context,
                        CString("@zunstr_CAudioFilterLPHP1Gen_init_InvalidType Invalid filter "
                                "type '%1' specified."),
                        typeText);
  type = t;
  return nullptr;
}

bool CAudioFilterLPHP1Gen::design(double freq, double sampleRate, double out[3]) const {
  if (2.0 * freq > sampleRate) return false;
  const double x = 2.0 * std::numbers::pi * freq / sampleRate;
  const double c = std::cos(x);
  // d = 1 - p for the pole p that puts the one-pole low-pass at half power at freq.
  const double d = c - 1.0 + std::sqrt((2.0 - c) * (2.0 - c) - 1.0);
  switch (type) {
    case kLowPass:
      out[0] = d, out[1] = 0.0;
      break;
    case kHighPass:
      out[0] = 1.0 - d, out[1] = d - 1.0;
      break;
    default: {
      const double s = std::sin(x);
      const double num = (c * (d - 1.0) + (1.0 - d)) * (c * (d - 1.0) + (1.0 - d)) +
                         (s * (d - 1.0)) * (s * (d - 1.0));
      const double den =
          (c * (d - 1.0) + 1.0) * (c * (d - 1.0) + 1.0) + (s * (d - 1.0)) * (s * (d - 1.0));
      const double g = 0.7079457843841379 / std::sqrt(num / den);
      out[0] = (1.0 - d) * g, out[1] = g * (d - 1.0);
      break;
    }
  }
  out[2] = d - 1.0;
  return true;
}

void CAudioFilterLPHP1Gen::appendStages(CAudioFilterChain* chain, const CAudioFilterParams* params,
                                        CDCDAWContext* context, double sampleRate) const {
  double freq;
  if (!params || !params->lookup("freq", &freq)) return;
  double c[3];
  if (!design(freq, sampleRate, c)) return;
  static constexpr uint32_t kKeys[kTypeCount] = {kKernelSetLowPass1, kKernelSetHighPass1,
                                                 kKernelSetHighPass1Gain};
  CAudioFilterStage* stage = chain->appendStage();
  stage->kernelSet = lookupKernelSet(context, kKeys[type]);
  stage->b.add(c[0]);
  stage->b.add(c[1]);
  stage->a.add(c[2]);
}

}  // namespace zun
