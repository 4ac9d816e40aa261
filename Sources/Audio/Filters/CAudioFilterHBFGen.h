#pragma once

// Half-band IIR low-pass from two lists of allpass coefficients: two chains of
// second-order allpass sections in z^2 on the same input, one delayed by a sample,
// averaged. Independent of the sample rate and of every parameter. The filter is minimum
// phase, yet it delays what passes: it adds the whole samples of delay it is given to the
// chain's latency, so that the delay is reported and compensated like a linear-phase one.

#include "CAudioFilterGen.h"
#include "CError.h"

namespace zun {

class CAudioFilterHBFGen final : public CAudioFilterGen {
public:
  // Longest list the half-band kernels run.
  static constexpr int32_t kMaxOrder = 8;

  // Reads the "a" and "b" lists (comma-separated; empty pieces skipped, a piece that is
  // not a number gives 0.0). Fails when a list is empty, longer than kMaxOrder, or the
  // two differ in length; context names the object in the error record.
  CError* setCoefficients(const CString& a, const CString& b, const CString& context);

  // Samples of delay the stage is reported with; at most kMaxLatency.
  static constexpr int32_t kMaxLatency = 64;
  CError* setLatency(int32_t samples, const CString& context);
  uint32_t latency() const { return m_latency; }

  const CArray<double, 8>& a() const { return m_a; }
  const CArray<double, 8>& b() const { return m_b; }

  void appendStages(CAudioFilterChain* chain, const CAudioFilterParams* params,
                    CDCDAWContext* context, double sampleRate) const override;

private:
  CArray<double, 8> m_a;
  CArray<double, 8> m_b;
  uint32_t m_latency = 0;
};

}  // namespace zun
