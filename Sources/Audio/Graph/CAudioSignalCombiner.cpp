#include "CAudioSignalCombiner.h"

#include <algorithm>

#include "CAudioBuffer.h"
#include "SignalOps.h"

namespace zun {

void CAudioSignalCombiner::begin(CAudioBufferPool* pool, int32_t frames, Kind kind,
                                 bool squareFirst) {
  m_pool = pool;
  m_frames = frames;
  m_kind = kind;
  m_squareFirst = (squareFirst && kind == kSum) ? 1 : 0;
  m_pendingCount = 0;
  m_ownsFirst = 0;
}

double* CAudioSignalCombiner::newBuffer() {
  return m_pool->alloc(size_t(m_frames > 0 ? m_frames : 1) * sizeof(double));
}

void CAudioSignalCombiner::add(const double* x) {
  const int32_t n = m_frames;
  if (m_pendingCount < 3) {
    if (m_squareFirst && m_pendingCount == 0) {
      double* r = newBuffer();
      for (int32_t i = 0; i < n; ++i) r[i] = x[i] * x[i];
      m_pending[0] = r;
      m_ownsFirst = 1;
    } else {
      m_pending[m_pendingCount] = x;
    }
    ++m_pendingCount;
    return;
  }
  const double* a = m_pending[0];
  const double* b = m_pending[1];
  const double* c = m_pending[2];
  double* r = newBuffer();
  const double* four[4] = {a, b, c, x};
  if (m_kind == kSum)
    signalSum(four, 4, m_squareFirst != 0, r, n);
  else
    signalPairExtreme4(m_kind == kMinimum, four, r, n);
  if (m_ownsFirst) releaseAudioBuffer(const_cast<double*>(a));
  m_ownsFirst = 1;
  m_pending[0] = r;
  m_pendingCount = 1;
}

void combineSignals(double** out, CAudioSignalCombiner& k, double scale) {
  const int32_t n = k.m_frames;
  double* r = k.newBuffer();
  const double* p0 = k.m_pending[0];
  const double* p1 = k.m_pending[1];
  const double* p2 = k.m_pending[2];
  const double* pending[3] = {p0, p1, p2};
  if (k.m_pendingCount == 0)
    std::fill(r, r + (n > 0 ? n : 0), 0.0);
  else
    signalSumScaled(pending, k.m_pendingCount, k.m_squareFirst != 0, scale, r, n);
  if (k.m_ownsFirst) releaseAudioBuffer(const_cast<double*>(p0));
  k.m_ownsFirst = 0;
  k.m_pendingCount = 0;
  *out = r;
}

double* CAudioSignalCombiner::finish(double scale) {
  if (m_pendingCount == 1 && m_ownsFirst && scale == 1.0) {
    m_pendingCount = 0;
    m_ownsFirst = 0;
    return const_cast<double*>(m_pending[0]);
  }
  if (m_kind == kSum || m_pendingCount == 0) {
    double* out = nullptr;
    combineSignals(&out, *this, scale);
    return out;
  }
  const int32_t n = m_frames;
  double* r = newBuffer();
  const double* p0 = m_pending[0];
  signalRunningExtreme(m_kind == kMinimum, m_pending, m_pendingCount, r, n);
  if (m_ownsFirst) releaseAudioBuffer(const_cast<double*>(p0));
  m_ownsFirst = 0;
  m_pendingCount = 0;
  return r;
}

}  // namespace zun
