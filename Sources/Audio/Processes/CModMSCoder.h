#pragma once

// "audio:modMSCoder": codes pairs of internal channels into mid and side ("Encoder") or back
// ("Decoder"). Every channel carries a pair code ("pairs": 0 "---", 1..4 "MS1".."MS4"); the
// first two channels with one code form a pair, the first of them carrying the mid. Channels
// outside a complete pair pass on unchanged, as do all channels while "bypass" is on.
// While audio plays, other pairs wait until the instance's fader (CAudioRateFade) has the
// output on the dry signal: the encoder and the decoder then change in one pass, and what
// the shaper's latency holds between them, coded one way and decoded the other, is not
// heard.

#include <cstdint>

#include "CArray.h"
#include "CModDef.h"
#include "CModRoutingBase.h"

namespace zun {

struct CMSCoderPair {
  uint32_t pairIndex;
  int32_t firstPosition;
  int32_t secondPosition;  // -1 while incomplete
  CAudioChannel* const* firstSlot;
  CAudioChannel* const* secondSlot;
  uint32_t firstChannel;
  double* firstOutput;
  uint32_t secondChannel;
  double* secondOutput;
};

class CModMSCoder : public CModRoutingBase {
public:
  using Kernel = void (*)(const double* in1, const double* in2, double* out1, double* out2,
                          int count);

  void bindParams() override;
  void update() override;
  void process() override;

  int32_t pairCount() const { return m_pairs.count(); }
  const CMSCoderPair& pair(int32_t i) const { return m_pairs[i]; }
  int32_t passCount() const { return m_passCount; }
  bool decodes() const;

private:
  // The pair code of each internal channel (by slot) and the bypass, as the parameters hold
  // them now.
  struct CPairing {
    int8_t codes[kAudioMaxPortChannels];
    uint8_t bypass;
    bool operator==(const CPairing& o) const;
  };
  CPairing wantedPairing() const;
  void rebuildPairs(const CPairing& pairing);
  // True while other pairs wait for the dry output (asked for in process).
  bool holdsPairs();

  const CAudioParamStorage* m_pairsParam = nullptr;
  uint32_t m_pairsMask = 0;
  const CAudioParamStorage* m_modeParam = nullptr;
  uint32_t m_modeMask = 0;
  const CAudioParamStorage* m_bypassParam = nullptr;
  uint32_t m_bypassMask = 0;
  Kernel m_kernel = nullptr;
  // At most eight pairs among sixteen channels: the records live inline.
  CArray<CMSCoderPair, 8> m_pairs;
  int32_t m_pass[kAudioMaxPortChannels] = {};
  int32_t m_passCount = 0;
  CPairing m_applied = {};
  uint8_t m_holding = 0;
  uint8_t m_askFade = 0;
  // A block with frames has passed the coder.
  uint8_t m_heard = 0;
};

using CModMSCoderDef = CModDefOf<CModMSCoder>;

}  // namespace zun
