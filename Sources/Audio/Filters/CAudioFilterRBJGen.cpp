#include "CAudioFilterRBJGen.h"

#include <cmath>
#include <numbers>

namespace zun {

CError* CAudioFilterRBJGen::configure(const CString& typeText, bool q, bool type2, bool inverted,
                                      bool gainQ, const CString& context) {
  const int32_t t = typeText.isEmpty() ? 0 : typeText.toInt(0);
  if (uint32_t(t) >= uint32_t(kTypeCount))
    return CError::make(nullptr, CString("Sources/Audio/Filters/CAudioFilterRBJGen"), 36, context,
                        CString("@zunstr_CAudioFilterRBJGen_init_InvalidType Invalid filter type "
                                "'%1' specified."),
                        typeText);
  type = t;
  isQ = q;
  isType2 = type2;
  isInverted = inverted;
  isGainQ = gainQ;
  return nullptr;
}

bool CAudioFilterRBJGen::design(double freq, double gain, double bw, double sampleRate,
                                double coefficients[5], int32_t* kind) const {
  if (2.0 * freq > sampleRate) return false;
  const double w0 = 2.0 * std::numbers::pi * freq / sampleRate;
  const double c = std::cos(w0);
  const double s = std::sin(w0);
  const double A = std::sqrt(gain);
  double q, alpha, S;
  if (isGainQ || isQ) {
    q = isGainQ ? gain : bw;
    alpha = s / (2.0 * q);
    S = std::sqrt(A) * s / q;
  } else {
    q = bw;
    double x = bw * 0.34657359027997264;
    if (!isType2) x = x * w0 / s;
    alpha = std::sinh(x) * s;
    S = 2.0 * alpha * std::sqrt(A);
  }
  double b0, b1, b2, a0, a1, a2;
  int32_t k = 0;
  switch (type) {
    case kLowPass:
      b0 = (1.0 - c) / 2.0, b1 = 1.0 - c, b2 = (1.0 - c) / 2.0;
      a0 = 1.0 + alpha, a1 = -2.0 * c, a2 = 1.0 - alpha, k = 1;
      break;
    case kHighPass:
      b0 = -0.5 * (-1.0 - c), b1 = -1.0 - c, b2 = -0.5 * (-1.0 - c);
      a0 = 1.0 + alpha, a1 = -2.0 * c, a2 = 1.0 - alpha, k = 2;
      break;
    case kBandPass:
      b0 = alpha, b1 = 0.0, b2 = -alpha;
      a0 = 1.0 + alpha, a1 = -2.0 * c, a2 = 1.0 - alpha, k = 3;
      break;
    case kBandPassPeakQ:
      b0 = s / 2.0, b1 = 0.0, b2 = -s / 2.0;
      a0 = 1.0 + alpha, a1 = -2.0 * c, a2 = 1.0 - alpha, k = 3;
      break;
    case kNotch:
      b0 = 1.0, b1 = -2.0 * c, b2 = 1.0;
      a0 = 1.0 + alpha, a1 = -2.0 * c, a2 = 1.0 - alpha, k = 4;
      break;
    case kAllPass:
      b0 = 1.0 - alpha, b1 = -2.0 * c, b2 = 1.0 + alpha;
      a0 = 1.0 + alpha, a1 = -2.0 * c, a2 = 1.0 - alpha;
      break;
    case kPeaking:
      b0 = 1.0 + alpha * A, b1 = -2.0 * c, b2 = 1.0 - alpha * A;
      a0 = 1.0 + alpha / A, a1 = -2.0 * c, a2 = 1.0 - alpha / A;
      break;
    case kLowShelf:
      b0 = A * ((A + 1.0) - (A - 1.0) * c + S);
      b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * c);
      b2 = A * ((A + 1.0) - (A - 1.0) * c - S);
      a0 = (A + 1.0) + (A - 1.0) * c + S;
      a1 = -2.0 * ((A - 1.0) + (A + 1.0) * c);
      a2 = (A + 1.0) + (A - 1.0) * c - S;
      break;
    case kHighShelf:
      b0 = A * ((A + 1.0) + (A - 1.0) * c + S);
      b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * c);
      b2 = A * ((A + 1.0) + (A - 1.0) * c - S);
      a0 = (A + 1.0) - (A - 1.0) * c + S;
      a1 = 2.0 * ((A - 1.0) - (A + 1.0) * c);
      a2 = (A + 1.0) - (A - 1.0) * c - S;
      break;
    case kAllPassRadius:
      b0 = q * q, b1 = -2.0 * q * c, b2 = q * q * ((c / q) * (c / q) + (s / q) * (s / q));
      a0 = 1.0, a1 = -2.0 * q * c, a2 = (q * c) * (q * c) + (q * s) * (q * s);
      break;
    default:  // kType10
      b0 = -c, b1 = 2.0, b2 = -c;
      a0 = 1.0 + alpha, a1 = -2.0 * c, a2 = 1.0 - alpha;
      break;
  }
  if (isInverted && (type == kLowPass || type == kHighPass)) {
    b0 = -b0;
    b1 = -b1;
    b2 = -b2;
  }
  coefficients[0] = b0 / a0;
  coefficients[1] = b1 / a0;
  coefficients[2] = b2 / a0;
  coefficients[3] = a1 / a0;
  coefficients[4] = a2 / a0;
  *kind = k;
  return true;
}

void CAudioFilterRBJGen::appendStages(CAudioFilterChain* chain, const CAudioFilterParams* params,
                                      CDCDAWContext* context, double sampleRate) const {
  double freq, gain, bw;
  if (!params || !params->lookup("freq", &freq) || 2.0 * freq > sampleRate ||
      !params->lookup("gain", &gain) || !params->lookup("bw", &bw))
    return;
  double c[5];
  int32_t kind = 0;
  if (!design(freq, gain, bw, sampleRate, c, &kind)) return;
  CAudioFilterStage* stage = chain->appendStage();
  stage->kernelSet = lookupKernelSet(context, uint32_t(kKernelSetBiquad + kind));
  for (int i = 0; i < 3; ++i) stage->b.add(c[i]);
  for (int i = 3; i < 5; ++i) stage->a.add(c[i]);
}

}  // namespace zun
