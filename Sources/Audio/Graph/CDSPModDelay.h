#pragma once

// A whole-sample delay line whose history is a ring of pooled audio blocks, so that it
// grows, shrinks and resets on the render thread without the general allocator. A change
// of delay crossfades from the old to the new delay along a raised cosine over a fixed
// number of samples. A line can take its fill value (history never written) from the
// first sample it sees, so that a delayed control signal does not start from zero.
// An optional second tap feeds the line back into itself: what is written is the input
// plus a gain times the line read at the feedback delay (a feedback comb filter).

#include <cmath>
#include <cstdint>
#include <limits>

#include "CArray.h"
#include "CAudioBuffer.h"
#include "CCheckedObject.h"

namespace zun {

class CDSPModDelayBase : public CCheckedObject {
public:
  CDSPModDelayBase() = default;
  virtual ~CDSPModDelayBase() = default;
  CDSPModDelayBase(const CDSPModDelayBase&) = delete;
  CDSPModDelayBase& operator=(const CDSPModDelayBase&) = delete;
};

class CDSPModDelay : public CDSPModDelayBase {
public:
  // One reading position of the line and its crossfade state.
  struct CTap {
    int32_t delay = 0;
    int32_t previousDelay = 0;
    int32_t pendingDelay = -1;  // -1: none queued
    double gain = 0.0;
    double previousGain = 0.0;
    // NaN: none queued (a feedback gain may be negative).
    double pendingGain = std::numeric_limits<double>::quiet_NaN();
    uint8_t crossfading = 0;
    double c = 0.0;
    double previousC = 0.0;
    double coefficient = 0.0;
    int32_t remaining = 0;
    bool gainQueued() const { return !std::isnan(pendingGain); }
  };

  CDSPModDelay();
  ~CDSPModDelay() override;

  void init(CAudioBufferPool* pool, uint32_t blockSize, int32_t crossfadeLength,
            bool primeWithFirst, int32_t minimumLength);
  // Sets the read tap's delay: at once while the line waits for its first block,
  // otherwise with a crossfade; a request during a crossfade is queued one deep.
  void setTap(int32_t delay, double gain);
  // The feedback tap, off after init. Its delay is at least 1 (it reads what the line
  // wrote before); changes crossfade like the read tap's, gain included.
  void setFeedbackEnabled(bool on);
  void setFeedbackTap(int32_t delay, double gain);
  // Back to an empty ring that waits for its first block; queued tap changes apply.
  void reset();
  void updateLength();
  void resize(int32_t length);
  // Runs n samples; in and out may be the same buffer.
  void process(const double* in, double* out, int32_t n);

  // The user of the line takes the fill value from the first block when priming and then
  // clears the pending flag.
  bool primePending() const { return m_primePending != 0; }
  bool primesWithFirst() const { return m_primeWithFirst != 0; }
  void setFillValue(double v) { m_fill = v; }
  void clearPrimePending() { m_primePending = 0; }

  const CTap& readTap() const { return m_read; }
  const CTap& feedbackTap() const { return m_feedback; }
  bool feedbackEnabled() const { return m_feedbackEnabled != 0; }
  int32_t blockCount() const { return m_ring.count(); }
  uint32_t ringLength() const { return m_ringLength; }
  int32_t crossfadeLength() const { return m_crossfadeLength; }

protected:
  // The write kernels of the feedback tap: out[i] = in[i] + tap[i] x gain, and
  // out[i] += in[i] after a crossfade of the tap was written into out.
  virtual void writeFeedback(const double* in, const double* tap, double gain, double* out,
                             int32_t n);
  virtual void accumulate(const double* in, double* out, int32_t n);

private:
  // One step of at most kMaxStep samples; returns its length. One variant per pair of
  // (feedback on, a tap crossfading), chosen again whenever a tap changes state.
  using CVariant = int32_t (CDSPModDelay::*)(const double* in, double* out, int32_t n);
  template <bool kFeedback, bool kFading>
  int32_t step(const double* in, double* out, int32_t n);
  void chooseVariant();
  void changeTap(CTap& tap, int32_t delay, double gain);
  // Ends a crossfade at once, applying what was queued.
  void settleTap(CTap& tap);
  void startCrossfade(CTap& tap);
  void advanceCrossfade(CTap& tap, int32_t s);
  // The block holding position p; an absent one is made (filled when fill is set).
  double* blockAt(uint32_t p, bool fill);
  void releaseRing();

  CAudioBufferPool* m_pool = nullptr;
  uint32_t m_blockSize = 0;
  int32_t m_crossfadeLength = 0;
  double m_fill = 0.0;
  uint8_t m_primeWithFirst = 0;
  int32_t m_minimumLength = 0;
  uint8_t m_primePending = 1;
  CArray<double*, 8> m_ring;
  uint32_t m_ringLength = 0;
  uint32_t m_writeBlock = 0;
  uint32_t m_writeOffset = 0;
  uint32_t m_writePosition = 0;
  uint8_t m_feedbackEnabled = 0;
  CVariant m_variant;
  CTap m_read;
  CTap m_feedback;
};

}  // namespace zun
