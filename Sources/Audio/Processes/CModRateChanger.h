#pragma once

// Plain processes that change the sample rate of every channel by two: the decimator
// keeps every other sample, the interpolator puts a zero after every sample (with a gain
// of 2 so that the following low-pass restores the level). Both convert the format they
// pass on: rate, per-channel latency in samples of the new rate, and block length.

#include <cstdint>

#include "CArray.h"
#include "CAudioProcessBase.h"
#include "CAudioProcessDefBase.h"
#include "CDSPModDelay.h"

namespace zun {

// The parity of the positions in each block whose samples a decimator keeps of input with
// that latency: with an odd latency it delays by one sample first, so that it keeps the odd
// ones. A filter ahead of it may skip the others.
inline uint32_t decimatorKeptParity(uint32_t inputLatency) {
  return inputLatency & 1u;
}

// What decimator and interpolator share: the channels of port 0 kept by update and the
// hand-over of a block to the output links.
class CModRateChanger : public CAudioProcessBase {
public:
  uint32_t keptChannels() const { return m_keptCount; }

protected:
  // Announces the new format: rate := input rate x factor, latency per channel := latency.
  void announce(double factor, uint32_t latency);
  // Gives out (one use) to every output link as the channel of descriptor k.
  void handOut(uint32_t k, double* out, uint32_t frames);

  CAudioChannel* m_kept[kAudioMaxPortChannels] = {};
  uint32_t m_keptCount = 0;
};

class CModDecimator final : public CModRateChanger {
public:
  ~CModDecimator() override;
  void reset() override;
  void update() override;
  void process() override;

  // One per channel while the input latency is odd.
  int32_t delayLineCount() const { return m_delays.count(); }

private:
  void clearDelays();
  // Whether kept channel k's block is held by its link alone (no other holder, no other kept
  // channel on it): then the decimation may write into it.
  bool heldHereAlone(uint32_t k) const;
  CArray<CDSPModDelay*, 8> m_delays;
};

class CModInterpolator final : public CModRateChanger {
public:
  void update() override;
  void process() override;
};

class CModDecimatorDef final : public CAudioProcessDefBase {
public:
  static CObject* create();
  CAudioProcessBase* newProcess() override;
};

class CModInterpolatorDef final : public CAudioProcessDefBase {
public:
  static CObject* create();
  CAudioProcessBase* newProcess() override;
};

}  // namespace zun
