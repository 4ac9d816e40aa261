#include "CAudioFilterHBFGen.h"

#include "FilterAttrText.h"

namespace zun {
namespace {

const char* const kPath = "Sources/Audio/Filters/CAudioFilterHBFGen";

CError* fail(int line, const CString& context, const char* message) {
  return CError::make(nullptr, CString(kPath), line, context, CString(message));
}

}  // namespace

CError* CAudioFilterHBFGen::setCoefficients(const CString& a, const CString& b,
                                            const CString& context) {
  parseNumberList(a, 0.0, m_a);
  if (m_a.isEmpty())
    return fail(19, context,
                "@zunstr_CAudioFilterHBFGen_init_NoCoeffsA Not enough 'a' coefficients defined.");
  parseNumberList(b, 0.0, m_b);
  if (m_b.isEmpty())
    return fail(36, context,
                "@zunstr_CAudioFilterHBFGen_init_NoCoeffsB Not enough 'b' coefficients defined.");
  if (m_a.count() != m_b.count())
    return fail(50, context,
                "@zunstr_CAudioFilterHBFGen_init_CoeffsCountError Coefficient count should match "
                "in 'a' and 'b' coefficient lists.");
  // The kernels run at most eight sections per chain; more would mix the two lists.
  if (m_a.count() > kMaxOrder)
    return fail(55, context,
                "@zunstr_CAudioFilterHBFGen_init_TooManyCoeffs At most 8 coefficients per list "
                "are supported.");
  return nullptr;
}

CError* CAudioFilterHBFGen::setLatency(int32_t samples, const CString& context) {
  if (samples < 0 || samples > kMaxLatency)
    return fail(62, context,
                "@zunstr_CAudioFilterHBFGen_init_LatencyError The 'latency' must lie between 0 "
                "and 64 samples.");
  m_latency = uint32_t(samples);
  return nullptr;
}

void CAudioFilterHBFGen::appendStages(CAudioFilterChain* chain, const CAudioFilterParams*,
                                      CDCDAWContext* context, double) const {
  const int32_t n = m_a.count();
  if (n < 1 || n > kMaxOrder || m_b.count() != n) return;
  CAudioFilterStage* stage = chain->appendStage();
  chain->latency += m_latency;
  stage->kernelSet = lookupKernelSet(context, uint32_t(n));
  for (int32_t i = 0; i < n; ++i) stage->b.add(m_a[i]);
  for (int32_t i = 0; i < n; ++i) stage->a.add(m_b[i]);
}

}  // namespace zun
