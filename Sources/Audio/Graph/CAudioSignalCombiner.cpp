#include "CAudioSignalCombiner.h"

#include <algorithm>

#include "CAudioBuffer.h"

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
  switch (m_kind) {
    case kSum:
      if (m_squareFirst)
        for (int32_t i = 0; i < n; ++i) r[i] = a[i] + b[i] * b[i] + c[i] * c[i] + x[i] * x[i];
      else
        for (int32_t i = 0; i < n; ++i) r[i] = a[i] + b[i] + c[i] + x[i];
      break;
    case kMaximum:
      for (int32_t i = 0; i < n; ++i) r[i] = std::max(std::max(a[i], b[i]), std::max(c[i], x[i]));
      break;
    case kMinimum:
      for (int32_t i = 0; i < n; ++i) r[i] = std::min(std::min(a[i], b[i]), std::min(c[i], x[i]));
      break;
  }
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
  switch (k.m_pendingCount) {
    case 0:
      for (int32_t i = 0; i < n; ++i) r[i] = 0.0;
      break;
    case 1:
      for (int32_t i = 0; i < n; ++i) r[i] = p0[i] * scale;
      break;
    case 2:
      if (k.m_squareFirst)
        for (int32_t i = 0; i < n; ++i) r[i] = (p0[i] + p1[i] * p1[i]) * scale;
      else
        for (int32_t i = 0; i < n; ++i) r[i] = (p0[i] + p1[i]) * scale;
      break;
    default:
      if (k.m_squareFirst)
        for (int32_t i = 0; i < n; ++i) r[i] = (p0[i] + p1[i] * p1[i] + p2[i] * p2[i]) * scale;
      else
        for (int32_t i = 0; i < n; ++i) r[i] = (p0[i] + p1[i] + p2[i]) * scale;
      break;
  }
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
  for (int32_t i = 0; i < n; ++i) {
    double v = p0[i];
    for (int32_t j = 1; j < m_pendingCount; ++j)
      v = m_kind == kMaximum ? std::max(v, m_pending[j][i]) : std::min(v, m_pending[j][i]);
    r[i] = v;
  }
  if (m_ownsFirst) releaseAudioBuffer(const_cast<double*>(p0));
  m_ownsFirst = 0;
  m_pendingCount = 0;
  return r;
}

}  // namespace zun
