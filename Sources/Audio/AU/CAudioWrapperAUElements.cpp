#include "CAudioWrapperAUElements.h"

#include <cstring>

namespace zun {

CAudioWrapperAUChannelLayoutStore::CAudioWrapperAUChannelLayoutStore(int32_t capacity)
    : m_capacity(capacity < 0              ? 0
                 : capacity > kMaxCapacity ? kMaxCapacity
                                           : capacity) {}

UInt32 CAudioWrapperAUChannelLayoutStore::getChannelLayoutTags(
    AudioChannelLayoutTag* outTags) const {
  if (m_capacity == 2) {
    if (outTags) {
      outTags[0] = kAudioChannelLayoutTag_Mono;
      outTags[1] = kAudioChannelLayoutTag_Stereo;
      outTags[2] = kAudioChannelLayoutTag_Binaural;
    }
    return 3;
  }
  if (outTags)
    outTags[0] = m_capacity == 1 ? kAudioChannelLayoutTag_Mono
                                 : kAudioChannelLayoutTag_UseChannelDescriptions;
  return 1;
}

UInt32 CAudioWrapperAUChannelLayoutStore::getAudioChannelLayout(AudioChannelLayout* out,
                                                                bool& outWritable) const {
  if (out && m_size) std::memcpy(out, m_layout, m_size);
  outWritable = true;
  return m_size;
}

OSStatus CAudioWrapperAUChannelLayoutStore::setAudioChannelLayout(
    const AudioChannelLayout& layout) {
  if (AUChannelLayoutNumberChannels(layout) > UInt32(m_capacity))
    return kAudioUnitErr_FormatNotSupported;
  // Descriptions past the capacity cannot name a channel of this bus (a tagged layout
  // may carry any number of them): only those that fit are kept.
  UInt32 descriptions = layout.mNumberChannelDescriptions;
  if (descriptions > UInt32(m_capacity)) descriptions = UInt32(m_capacity);
  const size_t size = AUChannelLayoutSize(descriptions);
  std::memcpy(m_layout, &layout, size);
  reinterpret_cast<AudioChannelLayout*>(m_layout)->mNumberChannelDescriptions = descriptions;
  m_size = UInt32(size);
  return noErr;
}

OSStatus CAudioWrapperAUChannelLayoutStore::removeAudioChannelLayout() {
  m_size = 0;
  return noErr;
}

CAudioWrapperAUInputElement::CAudioWrapperAUInputElement(AUBase& unit, int32_t capacity)
    : AUInputElement(unit), m_layout(capacity) {}

UInt32 CAudioWrapperAUInputElement::GetChannelLayoutTags(AudioChannelLayoutTag* outTags) {
  return m_layout.getChannelLayoutTags(outTags);
}

UInt32 CAudioWrapperAUInputElement::GetAudioChannelLayout(AudioChannelLayout* outLayout,
                                                          bool& outWritable) {
  return m_layout.getAudioChannelLayout(outLayout, outWritable);
}

OSStatus CAudioWrapperAUInputElement::SetAudioChannelLayout(const AudioChannelLayout& layout) {
  return m_layout.setAudioChannelLayout(layout);
}

OSStatus CAudioWrapperAUInputElement::RemoveAudioChannelLayout() {
  return m_layout.removeAudioChannelLayout();
}

CAudioWrapperAUOutputElement::CAudioWrapperAUOutputElement(AUBase& unit, int32_t capacity)
    : AUOutputElement(unit), m_layout(capacity) {}

UInt32 CAudioWrapperAUOutputElement::GetChannelLayoutTags(AudioChannelLayoutTag* outTags) {
  return m_layout.getChannelLayoutTags(outTags);
}

UInt32 CAudioWrapperAUOutputElement::GetAudioChannelLayout(AudioChannelLayout* outLayout,
                                                           bool& outWritable) {
  return m_layout.getAudioChannelLayout(outLayout, outWritable);
}

OSStatus CAudioWrapperAUOutputElement::SetAudioChannelLayout(const AudioChannelLayout& layout) {
  return m_layout.setAudioChannelLayout(layout);
}

OSStatus CAudioWrapperAUOutputElement::RemoveAudioChannelLayout() {
  return m_layout.removeAudioChannelLayout();
}

}  // namespace zun
