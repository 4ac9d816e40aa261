#include "CDSPModDelay.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <cstring>

namespace zun {

namespace {
// Largest step: with the ring's 256 samples of slack, a step never overwrites samples
// it still has to read.
constexpr int32_t kMaxStep = 256;
constexpr double kNoGain = std::numeric_limits<double>::quiet_NaN();
}  // namespace

CDSPModDelay::CDSPModDelay() : m_variant(&CDSPModDelay::step<false, false>) {
  m_feedback.delay = 1;
}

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
  m_feedbackEnabled = 0;
  m_read = CTap();
  m_feedback = CTap();
  m_feedback.delay = 1;
  chooseVariant();
  reset();
  updateLength();
}

void CDSPModDelay::chooseVariant() {
  if (!m_feedbackEnabled)
    m_variant = m_read.crossfading ? &CDSPModDelay::step<false, true>
                                   : &CDSPModDelay::step<false, false>;
  else
    m_variant = m_read.crossfading || m_feedback.crossfading ? &CDSPModDelay::step<true, true>
                                                             : &CDSPModDelay::step<true, false>;
}

void CDSPModDelay::settleTap(CTap& tap) {
  if (!tap.crossfading) return;
  tap.crossfading = 0;
  if (tap.pendingDelay >= 0) {
    tap.delay = tap.pendingDelay;
    tap.pendingDelay = -1;
    updateLength();
  }
  if (tap.gainQueued()) {
    tap.gain = tap.pendingGain;
    tap.pendingGain = kNoGain;
  }
}

void CDSPModDelay::reset() {
  releaseRing();
  m_writeBlock = 0;
  m_writeOffset = 0;
  m_writePosition = m_ringLength;
  m_primePending = 1;
  settleTap(m_read);
  if (m_feedbackEnabled) settleTap(m_feedback);
  chooseVariant();
}

void CDSPModDelay::updateLength() {
  int32_t length = m_read.delay;
  if (m_read.crossfading) length = std::max(length, m_read.previousDelay);
  if (m_feedbackEnabled) {
    length = std::max(length, m_feedback.delay);
    if (m_feedback.crossfading) length = std::max(length, m_feedback.previousDelay);
  }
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
  tap.previousC = 0.5 * std::cos(std::numbers::pi / n);
  tap.coefficient = 2.0 * std::cos(std::numbers::pi / n);
  tap.crossfading = 1;
}

void CDSPModDelay::setTap(int32_t delay, double gain) {
  changeTap(m_read, delay < 0 ? 0 : delay, gain);
}

void CDSPModDelay::setFeedbackTap(int32_t delay, double gain) {
  changeTap(m_feedback, delay < 1 ? 1 : delay, gain);
}

void CDSPModDelay::setFeedbackEnabled(bool on) {
  if (m_feedbackEnabled == (on ? 1 : 0)) return;
  m_feedbackEnabled = on ? 1 : 0;
  if (!on) settleTap(m_feedback);
  chooseVariant();
  updateLength();
}

void CDSPModDelay::changeTap(CTap& tap, int32_t delay, double gain) {
  if (tap.crossfading) {
    tap.pendingDelay = delay != tap.delay ? delay : -1;
    tap.pendingGain = gain != tap.gain ? gain : kNoGain;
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
    tap.pendingGain = kNoGain;
    startCrossfade(tap);
    chooseVariant();
  }
  updateLength();
}

void CDSPModDelay::advanceCrossfade(CTap& tap, int32_t s) {
  if (tap.remaining != s) {
    tap.remaining -= s;
    return;
  }
  if (tap.pendingDelay < 0 && !tap.gainQueued()) {
    tap.crossfading = 0;
    chooseVariant();
    updateLength();
    return;
  }
  tap.previousDelay = tap.delay;
  if (tap.pendingDelay >= 0) {
    tap.delay = tap.pendingDelay;
    tap.pendingDelay = -1;
  }
  tap.previousGain = tap.gain;
  if (tap.gainQueued()) {
    tap.gain = tap.pendingGain;
    tap.pendingGain = kNoGain;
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

void CDSPModDelay::writeFeedback(const double* in, const double* tap, double gain, double* out,
                                 int32_t n) {
  for (int32_t i = 0; i < n; ++i) out[i] = in[i] + tap[i] * gain;
}

void CDSPModDelay::accumulate(const double* in, double* out, int32_t n) {
  for (int32_t i = 0; i < n; ++i) out[i] += in[i];
}

namespace {

// y[i] = (c + 0.5) a x prev[i] + (0.5 - c) b x next[i], with c running as a raised cosine
// from the tap's crossfade state, which is left where the step ends.
void crossfade(CDSPModDelay::CTap& tap, const double* prev, double a, const double* next,
               double b, double* y, int32_t s) {
  double c = tap.c, pc = tap.previousC;
  const double k = tap.coefficient;
  for (int32_t i = 0; i < s; ++i) {
    y[i] = (c + 0.5) * a * prev[i] + (0.5 - c) * b * next[i];
    const double following = k * c - pc;
    pc = c;
    c = following;
  }
  tap.c = c;
  tap.previousC = pc;
}

}  // namespace

template <bool kFeedback, bool kFading>
int32_t CDSPModDelay::step(const double* in, double* out, int32_t n) {
  CTap& tap = m_read;
  CTap& fb = m_feedback;
  const bool readFading = kFading && tap.crossfading;
  const bool feedbackFading = kFeedback && kFading && fb.crossfading;
  const uint32_t readPos = m_writePosition - uint32_t(tap.delay);
  int32_t s = std::min({n, int32_t(m_blockSize - m_writeOffset),
                        int32_t(m_blockSize - readPos % m_blockSize), kMaxStep});
  uint32_t previousPos = 0;
  if (readFading) {
    previousPos = m_writePosition - uint32_t(tap.previousDelay);
    s = std::min({s, tap.remaining, int32_t(m_blockSize - previousPos % m_blockSize)});
  }
  uint32_t feedbackPos = 0, feedbackPreviousPos = 0;
  if (kFeedback) {
    // The feedback tap reads only samples written by earlier steps.
    feedbackPos = m_writePosition - uint32_t(fb.delay);
    s = std::min({s, fb.delay, int32_t(m_blockSize - feedbackPos % m_blockSize)});
    if (feedbackFading) {
      feedbackPreviousPos = m_writePosition - uint32_t(fb.previousDelay);
      s = std::min({s, fb.remaining, fb.previousDelay,
                    int32_t(m_blockSize - feedbackPreviousPos % m_blockSize)});
    }
  }
  // Read blocks first: an absent one is filled, the write block is not.
  const double* x = blockAt(readPos, true) + readPos % m_blockSize;
  const double* xPrev = readFading ? blockAt(previousPos, true) + previousPos % m_blockSize
                                   : nullptr;
  const double* t = kFeedback ? blockAt(feedbackPos, true) + feedbackPos % m_blockSize : nullptr;
  const double* tPrev =
      feedbackFading ? blockAt(feedbackPreviousPos, true) + feedbackPreviousPos % m_blockSize
                     : nullptr;
  double* w = blockAt(m_writePosition, false) + m_writeOffset;
  if (!kFeedback) {
    std::memmove(w, in, size_t(s) * sizeof(double));
  } else if (!feedbackFading) {
    writeFeedback(in, t, fb.gain, w, s);
  } else {
    crossfade(fb, tPrev, fb.previousGain, t, fb.gain, w, s);
    accumulate(in, w, s);
  }
  if (!readFading)
    std::memmove(out, x, size_t(s) * sizeof(double));
  else
    crossfade(tap, xPrev, 1.0, x, 1.0, out, s);
  if (readFading) advanceCrossfade(tap, s);
  if (feedbackFading) advanceCrossfade(fb, s);
  m_writePosition += uint32_t(s);
  m_writeOffset += uint32_t(s);
  if (m_writeOffset == m_blockSize) {
    m_writeOffset = 0;
    if (++m_writeBlock == uint32_t(m_ring.count())) {
      m_writeBlock = 0;
      m_writePosition = m_ringLength;
    }
  }
  return s;
}

void CDSPModDelay::process(const double* in, double* out, int32_t n) {
  for (int32_t done = 0; done < n;) done += (this->*m_variant)(in + done, out + done, n - done);
}

}  // namespace zun
