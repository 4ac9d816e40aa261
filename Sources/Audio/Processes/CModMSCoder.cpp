#include "CModMSCoder.h"

#include "CAudioModule.h"
#include "CAudioParamStorage.h"
#include "MidSideCoder.h"

namespace zun {

void CModMSCoder::bindParams() {
  bindParam(0, &m_pairsParam, &m_pairsMask);
  bindParam(1, &m_modeParam, &m_modeMask);
  bindParam(2, &m_bypassParam, &m_bypassMask);
}

bool CModMSCoder::decodes() const {
  return m_kernel == &midSideDecode;
}

bool CModMSCoder::CPairing::operator==(const CPairing& o) const {
  if (bypass != o.bypass) return false;
  for (int32_t c = 0; c < kAudioMaxPortChannels; ++c)
    if (codes[c] != o.codes[c]) return false;
  return true;
}

CModMSCoder::CPairing CModMSCoder::wantedPairing() const {
  CPairing p = {};
  p.bypass = paramHasValues(m_bypassParam) &&
                     paramFlag(readParamValue(m_bypassParam, uint32_t(groupIndex()), elementIndex()))
                 ? 1
                 : 0;
  const CAudioParamStorage* s = m_pairsParam;
  if (!paramHasValues(s) || s->groupCount() < 1) return p;
  const int32_t stride = s->format().elementSize > 0 ? s->format().elementSize : 1;
  for (int32_t c = 0; c < kAudioMaxPortChannels && c < s->elementCount(0); ++c) {
    const int32_t code = paramInt(s->groupValues(0)[int64_t{c} * stride]);
    p.codes[c] = int8_t(code >= 1 && code <= 4 ? code : 0);  // "---", or no pair code at all
  }
  return p;
}

bool CModMSCoder::holdsPairs() {
  m_holding = 0;
  // Pairs given before the coder has passed a frame act from the first sample: there is
  // nothing coded the old way to fade from.
  if (!m_heard || !audioPlaying() || !m_context || !m_context->rateFade.fader) return false;
  // Asked in this pass's process too: the fader stays dry while the coders change.
  m_askFade = 1;
  if (m_context->rateFade.dry) return false;
  m_holding = 1;
  return true;
}

void CModMSCoder::update() {
  if (planRebuilt()) announcePortFormat();
  if (m_pairsMask || m_bypassMask || planRebuilt() || m_holding) {
    const CPairing wanted = wantedPairing();
    if (!(wanted == m_applied) && !holdsPairs()) m_applied = wanted;
    // The pairs applied, on the port's channels as they are now.
    rebuildPairs(m_applied);
  }
  if (m_modeMask || !m_kernel)
    m_kernel =
        paramInt(readParamValue(m_modeParam, 0, 0, 0.0)) != 0 ? &midSideDecode : &midSideEncode;
}

void CModMSCoder::rebuildPairs(const CPairing& pairing) {
  m_pairs.clear();
  m_passCount = 0;
  CAudioProcessPort* port = port0();
  const int32_t n = port ? int32_t(port->channelCount) : 0;
  if (pairing.bypass) {
    for (int32_t i = 0; i < n; ++i) m_pass[m_passCount++] = i;
    return;
  }
  bool used[kAudioMaxPortChannels] = {};
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t c = port->channels[i].ch.slot;
    const int32_t code = c < uint32_t(kAudioMaxPortChannels) ? pairing.codes[c] : 0;
    if (code < 1) continue;
    CMSCoderPair* found = nullptr;
    for (CMSCoderPair& p : m_pairs)
      if (p.pairIndex == uint32_t(code - 1)) found = &p;
    if (found) {
      if (found->secondPosition != -1) continue;  // a third channel with the code passes
      found->secondPosition = i;
      found->secondSlot = &port->sources[i];
      found->secondChannel = c;
      used[i] = used[found->firstPosition] = true;
    } else {
      CMSCoderPair p = {};
      p.pairIndex = uint32_t(code - 1);
      p.firstPosition = i;
      p.secondPosition = -1;
      p.firstSlot = &port->sources[i];
      p.firstChannel = c;
      m_pairs.add(p);
    }
  }
  int32_t kept = 0;
  for (int32_t k = 0; k < m_pairs.count(); ++k)
    if (m_pairs[k].secondPosition != -1) m_pairs[kept++] = m_pairs[k];
  m_pairs.setCount(kept);
  for (int32_t i = 0; i < n; ++i)
    if (!used[i]) m_pass[m_passCount++] = i;
}

void CModMSCoder::process() {
  prepareInputs();
  if (m_askFade) {
    m_askFade = m_holding;
    askRateFade();
    // Looked at again in every pass until the output is dry.
    if (m_holding) setUpdatePending();
  }
  CAudioProcessPort* port = port0();
  const int32_t frames = int32_t(m_frames);
  if (frames > 0) m_heard = 1;
  for (int32_t k = 0; k < m_passCount && port; ++k) {
    const int32_t i = m_pass[k];
    if (port->sources[i]) handOn(port->channels[i].ch.slot, port->sources[i]->buffer, false);
  }
  for (CMSCoderPair& p : m_pairs) {
    const double* in1 = *p.firstSlot ? (*p.firstSlot)->buffer : nullptr;
    const double* in2 = *p.secondSlot ? (*p.secondSlot)->buffer : nullptr;
    if (!in1 || !in2) continue;
    const size_t bytes = size_t(frames > 0 ? frames : 1) * sizeof(double);
    p.firstOutput = m_pool->alloc(bytes);
    p.secondOutput = m_pool->alloc(bytes);
    m_kernel(in1, in2, p.firstOutput, p.secondOutput, frames);
    handOn(p.firstChannel, p.firstOutput, true);
    handOn(p.secondChannel, p.secondOutput, true);
  }
  setLinkFrames();
  releaseInputs();
}

}  // namespace zun
