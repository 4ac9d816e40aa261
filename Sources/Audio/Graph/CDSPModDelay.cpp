#include "CDSPModDelay.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zun {

namespace {
constexpr double kPi = 3.141592653589793;
// Largest step: with the ring's 256 samples of slack, a step never overwrites samples
// it still has to read.
constexpr int32_t kMaxStep = 256;
}  // namespace

CDSPModDelay::~CDSPModDelay() {
  releaseRing();
}

void CDSPModDelay::releaseRing() {
  for (double*& block : m_ring) {
    releaseAudioBuffer(&block);
    block = nullptr;
  }
}

void CDSPModDelay::init(CAudioBufferPool* pool, uint32_t blockSize, int32_t crossfadeLength,
                        bool primeWithFirst, int32_t minimumLength) {
  releaseRing();
  m_ring.clear();
  m_pool = pool;
  m_blockSize = blockSize < 1 ? 1 : blockSize;
  m_crossfadeLength = crossfadeLength;
  m_primeWithFirst = primeWithFirst ? 1 : 0;
  m_minimumLength = minimumLength;
  m_fill = 0.0;
  m_ringLength = 0;
  m_read = CTap();
  reset();
  updateLength();
}

void CDSPModDelay::reset() {
  releaseRing();
  m_writeBlock = 0;
  m_writeOffset = 0;
  m_writePosition = m_ringLength;
  m_primePending = 1;
  if (m_read.crossfading) {
    m_read.crossfading = 0;
    if (m_read.pendingDelay >= 0) {
      m_read.delay = m_read.pendingDelay;
      m_read.pendingDelay = -1;
      updateLength();
    }
    if (m_read.pendingGain >= 0.0) {
      m_read.gain = m_read.pendingGain;
      m_read.pendingGain = -1.0;
    }
  }
}

void CDSPModDelay::updateLength() {
  int32_t length = m_read.delay;
  if (m_read.crossfading) length = std::max(length, m_read.previousDelay);
  resize(length);
}

void CDSPModDelay::resize(int32_t length) {
  const int64_t longest = std::max(length, m_minimumLength);
  const int32_t blocks = int32_t((longest + m_blockSize + 255) / m_blockSize);
  const int32_t old = m_ring.count();
  if (blocks == old) return;
  CArray<double*, 8> next;
  next.setCount(blocks);
  for (int32_t i = 0; i < blocks; ++i)
    next[i] = i < old ? m_ring[int32_t((m_writeBlock + uint32_t(i)) % uint32_t(old))] : nullptr;
  for (int32_t i = blocks; i < old; ++i)
    releaseAudioBuffer(&m_ring[int32_t((m_writeBlock + uint32_t(i)) % uint32_t(old))]);
  m_ring.setCount(blocks);
  for (int32_t i = 0; i < blocks; ++i) m_ring[i] = next[i];
  m_ringLength = uint32_t(blocks) * m_blockSize;
  m_writeBlock = 0;
  m_writePosition = m_ringLength + m_writeOffset;
}

void CDSPModDelay::startCrossfade(CTap& tap) {
  const int32_t n = m_crossfadeLength;
  tap.remaining = n;
  tap.c = 0.5;
  tap.previousC = 0.5 * std::cos(kPi / n);
  tap.coefficient = 2.0 * std::cos(kPi / n);
  tap.crossfading = 1;
}

void CDSPModDelay::setTap(int32_t delay, double gain) {
  if (delay < 0) delay = 0;
  CTap& tap = m_read;
  if (tap.crossfading) {
    tap.pendingDelay = delay != tap.delay ? delay : -1;
    tap.pendingGain = gain != tap.gain ? gain : -1.0;
    return;
  }
  if (delay == tap.delay && gain == tap.gain) return;
  if (m_primePending || m_crossfadeLength <= 0) {
    tap.delay = delay;
    tap.gain = gain;
  } else {
    tap.previousDelay = tap.delay;
    tap.delay = delay;
    tap.pendingDelay = -1;
    tap.previousGain = tap.gain;
    tap.gain = gain;
    tap.pendingGain = -1.0;
    startCrossfade(tap);
  }
  updateLength();
}

void CDSPModDelay::advanceCrossfade(CTap& tap, int32_t s) {
  if (tap.remaining != s) {
    tap.remaining -= s;
    return;
  }
  if (tap.pendingDelay < 0 && tap.pendingGain < 0.0) {
    tap.crossfading = 0;
    updateLength();
    return;
  }
  tap.previousDelay = tap.delay;
  if (tap.pendingDelay >= 0) {
    tap.delay = tap.pendingDelay;
    tap.pendingDelay = -1;
  }
  tap.previousGain = tap.gain;
  if (tap.pendingGain >= 0.0) {
    tap.gain = tap.pendingGain;
    tap.pendingGain = -1.0;
  }
  startCrossfade(tap);
  updateLength();
}

double* CDSPModDelay::blockAt(uint32_t p, bool fill) {
  const int32_t index = int32_t((p / m_blockSize) % uint32_t(m_ring.count()));
  double*& block = m_ring[index];
  if (!block) {
    block = m_pool->alloc(size_t(m_blockSize) * sizeof(double));
    if (fill) std::fill(block, block + m_blockSize, m_fill);
  }
  return block;
}

void CDSPModDelay::process(const double* in, double* out, int32_t n) {
  int32_t done = 0;
  while (done < n) {
    CTap& tap = m_read;
    const uint32_t readPos = m_writePosition - uint32_t(tap.delay);
    int32_t s = std::min({n - done, int32_t(m_blockSize - m_writeOffset),
                          int32_t(m_blockSize - readPos % m_blockSize), kMaxStep});
    uint32_t previousPos = 0;
    if (tap.crossfading) {
      previousPos = m_writePosition - uint32_t(tap.previousDelay);
      s = std::min({s, tap.remaining, int32_t(m_blockSize - previousPos % m_blockSize)});
    }
    const double* x = blockAt(readPos, true) + readPos % m_blockSize;
    const double* xPrev =
        tap.crossfading ? blockAt(previousPos, true) + previousPos % m_blockSize : nullptr;
    double* w = blockAt(m_writePosition, false) + m_writeOffset;
    std::memmove(w, in + done, size_t(s) * sizeof(double));
    double* y = out + done;
    if (!tap.crossfading) {
      std::memmove(y, x, size_t(s) * sizeof(double));
    } else {
      double c = tap.c, pc = tap.previousC;
      const double k = tap.coefficient;
      for (int32_t i = 0; i < s; ++i) {
        y[i] = (c + 0.5) * xPrev[i] + (0.5 - c) * x[i];
        const double next = k * c - pc;
        pc = c;
        c = next;
      }
      tap.c = c;
      tap.previousC = pc;
      advanceCrossfade(tap, s);
    }
    done += s;
    m_writePosition += uint32_t(s);
    m_writeOffset += uint32_t(s);
    if (m_writeOffset == m_blockSize) {
      m_writeOffset = 0;
      if (++m_writeBlock == uint32_t(m_ring.count())) {
        m_writeBlock = 0;
        m_writePosition = m_ringLength;
      }
    }
  }
}

}  // namespace zun
