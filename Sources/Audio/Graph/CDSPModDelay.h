#pragma once

// A whole-sample delay line whose history is a ring of pooled audio blocks, so that it
// grows, shrinks and resets on the render thread without the general allocator. A change
// of delay crossfades from the old to the new delay along a raised cosine over a fixed
// number of samples. A line can take its fill value (history never written) from the
// first sample it sees, so that a delayed control signal does not start from zero.

#include <cstdint>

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
    double pendingGain = -1.0;  // negative: none queued
    uint8_t crossfading = 0;
    double c = 0.0;
    double previousC = 0.0;
    double coefficient = 0.0;
    int32_t remaining = 0;
  };

  CDSPModDelay() = default;
  ~CDSPModDelay() override;

  void init(CAudioBufferPool* pool, uint32_t blockSize, int32_t crossfadeLength,
            bool primeWithFirst, int32_t minimumLength);
  // Sets the read tap's delay: at once while the line waits for its first block,
  // otherwise with a crossfade; a request during a crossfade is queued one deep.
  void setTap(int32_t delay, double gain);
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
  int32_t blockCount() const { return m_ring.count(); }
  uint32_t ringLength() const { return m_ringLength; }
  int32_t crossfadeLength() const { return m_crossfadeLength; }

private:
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
  CTap m_read;
};

}  // namespace zun
