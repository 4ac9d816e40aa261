#pragma once

// Per-sample combination of several pooled buffers: sum (optionally of squares), minimum
// or maximum. Buffers are folded in groups: up to three wait, and a fourth folds all four
// into one running result, so a pass over the data handles four inputs and at most one
// pooled buffer is held between adds.

#include <cstdint>

namespace zun {

class CAudioBufferPool;

class CAudioSignalCombiner;
void combineSignals(double** out, CAudioSignalCombiner& combiner, double scale);

class CAudioSignalCombiner {
public:
  enum Kind : uint8_t { kSum = 0, kMaximum = 1, kMinimum = 2 };

  void begin(CAudioBufferPool* pool, int32_t frames, Kind kind, bool squareFirst);
  // x stays alive until finish (the caller keeps it).
  void add(const double* x);
  // A new block (use count 1) with the combination, scaled by scale for the sum kind. A
  // running result the combiner made is handed out as it is when scale is 1 and nothing
  // else waits.
  double* finish(double scale);
  int32_t pendingCount() const { return m_pendingCount; }

private:
  friend void combineSignals(double** out, CAudioSignalCombiner& combiner, double scale);
  double* newBuffer();

  CAudioBufferPool* m_pool = nullptr;
  int32_t m_frames = 0;
  uint8_t m_squareFirst = 0;
  Kind m_kind = kSum;
  const double* m_pending[3] = {};
  int32_t m_pendingCount = 0;
  uint8_t m_ownsFirst = 0;
};

// Finish of the sum kind: out = (p0 + p1 + p2) * scale over the waiting buffers (the
// others squared when squareFirst; the first never, it already is a squared result).
void combineSignals(double** out, CAudioSignalCombiner& combiner, double scale);

}  // namespace zun
