#pragma once

// Direct-form FIR behind a fixed delay, for short responses:
// out[t] = sum over k of h[k] * in[t - delay - k], and after a reset the input before the
// first sample counts as that sample, as in CFFTConvolver (so the two are interchangeable up
// to rounding).
//
// Where every other input sample has been zero over a block's reach (the output of a
// zero-stuffing interpolator), only the taps that meet the other samples run: half the work.
// The zero samples are checked, not assumed, and a skipped product is h[k] * 0, so both ways
// give the same value (up to the sign of a zero result). Calls of any length give the same
// bits.
//
// Ahead of a decimator that keeps every other sample, processDecimated computes only the
// outputs it keeps, each from the even taps over one phase of the input and the odd taps over
// the other: half the work again.
//
// init and clear allocate: run them off the render thread. process allocates nothing.

#include <cstdint>

#include "CError.h"
#include "SampleBuffers.h"

namespace zun {

class CDelayedDirectFIR {
public:
  CDelayedDirectFIR() = default;
  ~CDelayedDirectFIR() { clear(); }
  CDelayedDirectFIR(const CDelayedDirectFIR&) = delete;
  CDelayedDirectFIR& operator=(const CDelayedDirectFIR&) = delete;

  // Takes coefficients[0 .. length-1] (length 1 .. kMaxTaps) and the delay. On failure
  // (no memory, a length out of range) nothing is built and the error is returned.
  CError* init(CSampleBufferSource* pool, const double* coefficients, uint32_t length,
               uint32_t delay);
  // count output samples into output (distinct from input).
  void process(const double* input, double* output, int32_t count);
  // The same, but only the outputs at positions keptParity, keptParity + 2, ... of this call
  // are computed (keptParity 0 or 1); the others are written as 0. Calls of any length give
  // the same bits where each call's parity follows on from the last one's.
  void processDecimated(const double* input, double* output, int32_t count,
                        uint32_t keptParity);
  // The next call starts as if its first input had lasted forever.
  void reset() { m_resetPending = 1; }
  void clear();

  static constexpr uint32_t kMaxTaps = 1024;
  uint32_t length() const { return m_length; }
  uint32_t delay() const { return m_delay; }
  // Samples of the last call that ran only the taps of one input phase.
  int32_t lastHalfRateCount() const { return m_lastHalfRate; }

private:
  static constexpr uint32_t kChunk = 1024;  // new samples one step takes

  // keptParity < 0: every output; else that of the outputs kept, relative to input[0].
  void run(const double* input, double* output, int32_t count, int32_t keptParity);
  void step(const double* input, double* output, int32_t count, int32_t keptParity);
  // The outputs of one step from the history in the line and the step's input.
  void stepEvery(const double* input, double* output, int32_t count);
  // keptParity relative to the step's first output.
  void stepDecimated(const double* input, double* output, int32_t count, uint32_t keptParity);

  CSampleBufferSource* m_pool = nullptr;
  double* m_taps = nullptr;
  double* m_phaseTaps[2] = {};  // h[b], h[b + 2], h[b + 4], ... for b = 0, 1
  uint32_t m_phaseCount[2] = {};
  // The last m_span inputs, oldest first, then room for as many new ones (a step reads
  // longer inputs where they are, and keeps only their last m_span samples).
  double* m_line = nullptr;
  // The samples of one phase of the line; the decimating form puts the other phase's behind
  // them, from m_compact + m_phaseStride on.
  double* m_compact = nullptr;
  uint32_t m_phaseStride = 0;
  uint32_t m_length = 0;
  uint32_t m_delay = 0;
  uint32_t m_span = 0;  // delay + length - 1
  int64_t m_next = 0;   // stream index of the next input sample
  int64_t m_lastNonzero[2] = {};  // latest stream index of a nonzero sample of each parity
  int32_t m_lastHalfRate = 0;
  uint8_t m_resetPending = 1;
};

}  // namespace zun
