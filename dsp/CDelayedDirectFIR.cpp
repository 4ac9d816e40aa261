#include "CDelayedDirectFIR.h"

#include <algorithm>
#include <cstring>

#include "DirectFIRRuns.h"

namespace zun {
namespace {

const char* const kPath = "dsp/CDelayedDirectFIR";
constexpr int64_t kNever = INT64_MIN / 4;

bool wideAvailable() {
  static const bool has = __builtin_cpu_supports("avx");
  return has;
}

void runs(const double* taps, uint32_t tapCount, const double* x, double* out, int32_t count,
          int32_t stride) {
  if (wideAvailable())
    directFirRunsWide(taps, tapCount, x, out, count, stride);
  else
    directFirRuns(taps, tapCount, x, out, count, stride);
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
  m_line = pool->acquireSamples(m_span + kChunk);
  m_compact = pool->acquireSamples((m_span + kChunk) / 2 + 1);
  if (!m_taps || !m_phaseTaps[0] || !m_phaseTaps[1] || !m_line || !m_compact) {
    clear();
    return CError::make(nullptr, CString(kPath), __LINE__, CString(),
                        CString("@zunstr_CDelayedDirectFIR_init_NoMemory No memory for a "
                                "direct-form filter of %1 taps."),
                        CString::fromInt(int32_t(length)));
  }
  std::memcpy(m_taps, coefficients, length * sizeof(double));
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
  m_length = m_delay = m_span = 0;
  m_resetPending = 1;
}

void CDelayedDirectFIR::process(const double* input, double* output, int32_t count) {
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
    step(input, output, c);
    input += c;
    output += c;
    count -= c;
  }
}

void CDelayedDirectFIR::step(const double* input, double* output, int32_t c) {
  const uint32_t span = m_span;
  const int64_t s = m_next;
  double* line = m_line;
  std::memcpy(line + span, input, size_t(c) * sizeof(double));
  // The latest nonzero sample of each parity, searched from the end (NaN counts as nonzero).
  for (int32_t from = c - 1; from >= 0 && from >= c - 2; --from) {
    for (int32_t i = from; i >= 0; i -= 2) {
      if (input[i] != 0.0) {
        m_lastNonzero[(s + i) & 1] = s + i;
        break;
      }
    }
  }
  // The oldest input any output of this step reaches.
  const int64_t oldest = s - int64_t(m_delay) - int64_t(m_length) + 1;
  int32_t zeroPhase = -1;
  for (int32_t p = 1; p >= 0 && zeroPhase < 0; --p)
    if (m_lastNonzero[p] < oldest) zeroPhase = p;
  if (zeroPhase < 0) {
    runs(m_taps, m_length, line + span - m_delay, output, c, 1);
  } else {
    // Only phase q = 1 - zeroPhase carries signal: gather it, then run each output parity with
    // the taps that meet it.
    const int64_t q = 1 - zeroPhase;
    const int64_t base = s - int64_t(span);  // stream index of line[0]
    const uint32_t first = uint32_t((q - base) & 1);
    const uint32_t gathered = (span + uint32_t(c) - first + 1) / 2;
    for (uint32_t r = 0; r < gathered; ++r) m_compact[r] = line[first + 2 * r];
    for (int32_t a = 0; a < 2 && a < c; ++a) {
      const uint32_t b = uint32_t((s + a - int64_t(m_delay) - q) & 1);
      const int32_t outs = (c - a + 1) / 2;
      if (m_phaseCount[b] == 0) {
        for (int32_t o = 0; o < outs; ++o) output[a + 2 * o] = 0.0;
        continue;
      }
      // Newest input of tap b for output a, in the line and then in the gathered samples.
      const int64_t newest = int64_t(span) + a - int64_t(m_delay) - int64_t(b);
      runs(m_phaseTaps[b], m_phaseCount[b], m_compact + (newest - first) / 2, output + a, outs,
           2);
    }
    m_lastHalfRate += c;
  }
  std::memmove(line, line + c, span * sizeof(double));
  m_next = s + c;
}

}  // namespace zun
