#include "CDelayedDirectFIR.h"

#include <algorithm>
#include <cstring>

#include <emmintrin.h>

#include "DirectFIRRuns.h"
#include "SimdLevel.h"

namespace zun {
namespace {

const char* const kPath = "dsp/CDelayedDirectFIR";
constexpr int64_t kNever = INT64_MIN / 4;

using RunsForm = void (*)(const double*, uint32_t, const double*, const double*, uint32_t,
                          const double*, double*, int32_t, int32_t);

// The widest form of the runs the processor has; all give the same bits.
RunsForm runsForm() {
  const ESimd level = simdLevel();
  return level >= ESimd::avx512 ? directFirRunsTwoSetsWide512
         : level >= ESimd::avx  ? directFirRunsTwoSetsWide
                                : directFirRunsTwoSets;
}

void runs(const double* taps, uint32_t tapCount, const double* x, double* out, int32_t count,
          int32_t stride) {
  runsForm()(taps, tapCount, x, nullptr, 0, nullptr, out, count, stride);
}

// a[r] = x[2r], b[r] = x[2r + 1] for the n samples of x.
void deinterleave(const double* x, uint32_t n, double* a, double* b) {
  uint32_t r = 0;
  for (; 2 * r + 4 <= n; r += 2) {
    const __m128d lo = _mm_loadu_pd(x + 2 * r), hi = _mm_loadu_pd(x + 2 * r + 2);
    _mm_storeu_pd(a + r, _mm_unpacklo_pd(lo, hi));
    _mm_storeu_pd(b + r, _mm_unpackhi_pd(lo, hi));
  }
  for (; 2 * r < n; ++r) {
    a[r] = x[2 * r];
    if (2 * r + 1 < n) b[r] = x[2 * r + 1];
  }
}

// a[r] = x[2r] for r = 0 .. n - 1 (x[2n - 1] is not read).
void takeEven(const double* x, uint32_t n, double* a) {
  uint32_t r = 0;
  for (; r + 3 <= n; r += 2)
    _mm_storeu_pd(a + r, _mm_unpacklo_pd(_mm_loadu_pd(x + 2 * r), _mm_loadu_pd(x + 2 * r + 2)));
  for (; r < n; ++r) a[r] = x[2 * r];
}

// The latest index below c of a nonzero sample (NaN counts) among x[i] with i even (last[0])
// and i odd (last[1]); -1 where there is none.
void latestNonzero(const double* x, int32_t c, int32_t last[2]) {
  last[0] = last[1] = -1;
  int32_t i = c;
  if (i & 1) {  // the odd tail, so that the pairs start at even indices
    --i;
    if (x[i] != 0.0) last[0] = i;
  }
  const __m128d zero = _mm_setzero_pd();
  // Pairs from the end (bit 0 of a mask is the even sample, bit 1 the odd one), eight samples
  // at a time where none of them is of a parity still sought.
  int wanted = (last[0] < 0 ? 1 : 0) | 2;
  while (wanted && i >= 2) {
    if (i >= 8) {
      const __m128d any = _mm_or_pd(_mm_or_pd(_mm_cmpneq_pd(_mm_loadu_pd(x + i - 8), zero),
                                              _mm_cmpneq_pd(_mm_loadu_pd(x + i - 6), zero)),
                                    _mm_or_pd(_mm_cmpneq_pd(_mm_loadu_pd(x + i - 4), zero),
                                              _mm_cmpneq_pd(_mm_loadu_pd(x + i - 2), zero)));
      if (!(_mm_movemask_pd(any) & wanted)) {
        i -= 8;
        continue;
      }
    }
    i -= 2;
    const int found = _mm_movemask_pd(_mm_cmpneq_pd(_mm_loadu_pd(x + i), zero)) & wanted;
    if (found & 1) last[0] = i;
    if (found & 2) last[1] = i + 1;
    wanted &= ~found;
  }
}

}  // namespace

CError* CDelayedDirectFIR::init(CSampleBufferSource* pool, const double* coefficients,
                                uint32_t length, uint32_t delay) {
  clear();
  if (!pool || !coefficients || length < 1 || length > kMaxTaps || delay > (1u << 24))
    return CError::make(nullptr, CString(kPath), __LINE__, CString(),
                        CString("@zunstr_CDelayedDirectFIR_init_BadRequest Direct-form filter "
                                "of %1 taps cannot be set up."),
                        CString::fromInt(int32_t(length)));
  m_pool = pool;
  m_length = length;
  m_delay = delay;
  m_span = delay + length - 1;
  m_taps = pool->acquireSamples(length);
  m_phaseTaps[0] = pool->acquireSamples((length + 1) / 2);
  m_phaseTaps[1] = pool->acquireSamples(length / 2 + 1);
  m_line = pool->acquireSamples(2 * m_span + 1);
  m_phaseStride = (m_span + kChunk) / 2 + 1;
  m_compact = pool->acquireSamples(2 * m_phaseStride);
  if (!m_taps || !m_phaseTaps[0] || !m_phaseTaps[1] || !m_line || !m_compact) {
    clear();
    return CError::make(nullptr, CString(kPath), __LINE__, CString(),
                        CString("@zunstr_CDelayedDirectFIR_init_NoMemory No memory for a "
                                "direct-form filter of %1 taps."),
                        CString::fromInt(int32_t(length)));
  }
  std::memcpy(m_taps, coefficients, length * sizeof(double));
  // Written here, where the filter is made, so that its first block takes no page faults on
  // the line or the gathering space (both are filled before they are read).
  std::fill(m_line, m_line + 2 * m_span + 1, 0.0);
  std::fill(m_compact, m_compact + 2 * m_phaseStride, 0.0);
  m_phaseCount[0] = m_phaseCount[1] = 0;
  for (uint32_t k = 0; k < length; ++k) m_phaseTaps[k & 1][m_phaseCount[k & 1]++] = coefficients[k];
  m_resetPending = 1;
  return nullptr;
}

void CDelayedDirectFIR::clear() {
  if (m_pool) {
    m_pool->releaseSamples(m_taps);
    m_pool->releaseSamples(m_phaseTaps[0]);
    m_pool->releaseSamples(m_phaseTaps[1]);
    m_pool->releaseSamples(m_line);
    m_pool->releaseSamples(m_compact);
  }
  m_pool = nullptr;
  m_taps = m_line = m_compact = nullptr;
  m_phaseTaps[0] = m_phaseTaps[1] = nullptr;
  m_length = m_delay = m_span = m_phaseStride = 0;
  m_resetPending = 1;
}

void CDelayedDirectFIR::process(const double* input, double* output, int32_t count) {
  run(input, output, count, -1);
}

void CDelayedDirectFIR::processDecimated(const double* input, double* output, int32_t count,
                                         uint32_t keptParity) {
  run(input, output, count, int32_t(keptParity & 1u));
}

void CDelayedDirectFIR::run(const double* input, double* output, int32_t count,
                            int32_t keptParity) {
  m_lastHalfRate = 0;
  if (count <= 0 || m_length == 0) return;
  if (m_resetPending) {
    m_resetPending = 0;
    std::fill(m_line, m_line + m_span, input[0]);
    m_next = 0;
    // The history before sample 0 holds input[0] at both parities (indices -2 and -1).
    m_lastNonzero[0] = input[0] != 0.0 ? -2 : kNever;
    m_lastNonzero[1] = input[0] != 0.0 ? -1 : kNever;
  }
  while (count > 0) {
    const int32_t c = std::min(count, int32_t(kChunk));
    step(input, output, c, keptParity);
    if (keptParity >= 0) keptParity ^= c & 1;
    input += c;
    output += c;
    count -= c;
  }
}

void CDelayedDirectFIR::step(const double* input, double* output, int32_t c,
                             int32_t keptParity) {
  const uint32_t span = m_span;
  const int64_t s = m_next;
  // A step shorter than the history keeps its input in the line, whose tail it becomes.
  if (uint32_t(c) <= span) std::memcpy(m_line + span, input, size_t(c) * sizeof(double));
  // The latest nonzero sample of each parity.
  int32_t last[2];
  latestNonzero(input, c, last);
  for (int32_t i : last)
    if (i >= 0) m_lastNonzero[(s + i) & 1] = s + i;
  if (keptParity >= 0)
    stepDecimated(input, output, c, uint32_t(keptParity));
  else
    stepEvery(input, output, c);
  // The last span samples become the history.
  if (uint32_t(c) <= span)
    std::memmove(m_line, m_line + c, span * sizeof(double));
  else
    std::memcpy(m_line, input + (uint32_t(c) - span), span * sizeof(double));
  m_next = s + c;
}

void CDelayedDirectFIR::stepEvery(const double* input, double* output, int32_t c) {
  const uint32_t span = m_span;
  const int64_t s = m_next;
  double* line = m_line;
  // The oldest input any output of this step reaches.
  const int64_t oldest = s - int64_t(m_delay) - int64_t(m_length) + 1;
  int32_t zeroPhase = -1;
  for (int32_t p = 1; p >= 0 && zeroPhase < 0; --p)
    if (m_lastNonzero[p] < oldest) zeroPhase = p;
  if (zeroPhase < 0) {
    // The first span outputs reach into the history: they run over the line, with as much
    // of the input behind it; the others reach the input only.
    const int32_t head = std::min(c, int32_t(span));
    if (head < c) std::memcpy(line + span, input, size_t(head) * sizeof(double));
    runs(m_taps, m_length, line + span - m_delay, output, head, 1);
    if (head < c) runs(m_taps, m_length, input + span - m_delay, output + head, c - head, 1);
    return;
  }
  // Only phase q = 1 - zeroPhase carries signal: gather it, then run each output parity with
  // the taps that meet it.
  const int64_t q = 1 - zeroPhase;
  const int64_t base = s - int64_t(span);  // stream index of line[0]
  const uint32_t first = uint32_t((q - base) & 1);
  // Line index first + 2r: the history below span, the input from there on.
  const uint32_t gathered = (span + uint32_t(c) - first + 1) / 2;
  const uint32_t fromLine = std::min(gathered, (span - first + 1) / 2);
  takeEven(line + first, fromLine, m_compact);
  takeEven(input + (first + 2 * fromLine - span), gathered - fromLine, m_compact + fromLine);
  for (int32_t a = 0; a < 2 && a < c; ++a) {
    const uint32_t b = uint32_t((s + a - int64_t(m_delay) - q) & 1);
    const int32_t outs = (c - a + 1) / 2;
    if (m_phaseCount[b] == 0) {
      for (int32_t o = 0; o < outs; ++o) output[a + 2 * o] = 0.0;
      continue;
    }
    // Newest input of tap b for output a, in the line and then in the gathered samples.
    const int64_t newest = int64_t(span) + a - int64_t(m_delay) - int64_t(b);
    runs(m_phaseTaps[b], m_phaseCount[b], m_compact + (newest - first) / 2, output + a, outs, 2);
  }
  m_lastHalfRate += c;
}

void CDelayedDirectFIR::stepDecimated(const double* input, double* output, int32_t c,
                                      uint32_t keptParity) {
  const uint32_t span = m_span;
  // The first kept output of the step, and the others' zeros.
  const int32_t kept0 = int32_t(keptParity & 1u);
  for (int32_t i = 1 - kept0; i < c; i += 2) output[i] = 0.0;
  if (kept0 >= c) return;
  const int32_t outs = (c - kept0 + 1) / 2;
  // The newest input of the first kept output sits at line[n0]; the even taps meet the line's
  // samples of n0's parity, the odd taps the others. Gather each phase.
  const uint32_t n0 = span + uint32_t(kept0) - m_delay;
  const uint32_t even = n0 & 1u, odd = even ^ 1u;
  double* phase[2] = {m_compact, m_compact + m_phaseStride};  // line[p + 2r] at phase[p][r]
  // The history, then the input from line index span on.
  deinterleave(m_line, span, phase[0], phase[1]);
  deinterleave(input, uint32_t(c), phase[span & 1u] + span / 2,
               phase[(span & 1u) ^ 1u] + (span + 1) / 2);
  // Kept output o reaches back from line[n0 + 2o] (even taps) and line[n0 + 2o - 1] (odd).
  const double* xEven = phase[even] + (n0 - even) / 2;
  const double* xOdd = m_phaseCount[1] ? phase[odd] + (n0 - 1 - odd) / 2 : nullptr;
  runsForm()(m_phaseTaps[0], m_phaseCount[0], xEven, m_phaseTaps[1], m_phaseCount[1], xOdd,
             output + kept0, outs, 2);
}

}  // namespace zun
