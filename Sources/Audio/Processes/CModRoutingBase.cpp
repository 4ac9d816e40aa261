#include "CModRoutingBase.h"

namespace zun {

void CModRoutingBase::announce(const CAudioChannelDesc* descriptors, int32_t count) {
  m_outputSampleRate = m_inputSampleRate;
  if (count > kAudioMaxLinkChannels) count = kAudioMaxLinkChannels;
  for (int32_t i = 0; i < count; ++i) m_outputFormat[i] = descriptors[i];
  m_outputChannelCount = uint32_t(count);
  for (int32_t l = 0; l < outputLinkCount(); ++l)
    if (m_outputLinks[l]) m_outputLinks[l]->setFormat(m_outputFormat, count, m_outputSampleRate);
}

void CModRoutingBase::announcePortFormat() {
  CAudioChannelDesc d[kAudioMaxPortChannels];
  int32_t n = 0;
  if (CAudioProcessPort* port = port0())
    for (; n < int32_t(port->channelCount); ++n) {
      const CAudioChannel& c = port->channels[n].ch;
      d[n] = {c.slot, c.group, c.latency};
    }
  announce(d, n);
}

void CModRoutingBase::handOn(uint32_t id, double* buffer, bool owned) {
  if (!buffer) return;
  const int32_t links = outputLinkCount();
  if (links == 0) {
    if (owned) releaseAudioBuffer(buffer);
    return;
  }
  audioBufferHeader(buffer)->useCount += uint32_t(owned ? links - 1 : links);
  for (int32_t l = 0; l < links; ++l) {
    CAudioProcessLink* link = m_outputLinks[l];
    CAudioLinkChannel* target = link ? link->channelById(id) : nullptr;
    if (target)
      target->ch.buffer = buffer;
    else
      releaseAudioBuffer(buffer);
  }
}

void CModRoutingBase::setLinkFrames() {
  for (int32_t l = 0; l < outputLinkCount(); ++l)
    if (m_outputLinks[l]) m_outputLinks[l]->frames = m_frames;
}

}  // namespace zun
