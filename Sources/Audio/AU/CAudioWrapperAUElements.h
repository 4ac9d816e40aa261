#pragma once

// The buses of the plug-in's AudioUnit. Each keeps the channel layout the host gave it,
// as long as the layout fits the bus: at most as many channels as its capacity (the
// internal channel count, or 2 for the side-chain input).

#include <cstdint>

#include "AUElement.h"

namespace zun {

// One stored channel layout; both bus classes hold one.
class CAudioWrapperAUChannelLayoutStore {
public:
  // Most channels a bus of the instance can have.
  static constexpr int32_t kMaxCapacity = 16;

  explicit CAudioWrapperAUChannelLayoutStore(int32_t capacity);

  int32_t capacity() const { return m_capacity; }
  UInt32 getChannelLayoutTags(AudioChannelLayoutTag* outTags) const;
  // Copies the stored layout (when out is not null); returns its size, 0 when none.
  UInt32 getAudioChannelLayout(AudioChannelLayout* out, bool& outWritable) const;
  // A layout wider than the capacity is refused and the stored one kept.
  OSStatus setAudioChannelLayout(const AudioChannelLayout& layout);
  OSStatus removeAudioChannelLayout();

private:
  int32_t m_capacity;
  UInt32 m_size = 0;
  alignas(AudioChannelLayout) unsigned char m_layout[12 + 20 * kMaxCapacity];
};

class CAudioWrapperAUInputElement : public AUInputElement {
public:
  CAudioWrapperAUInputElement(AUBase& unit, int32_t capacity);
  int32_t capacity() const { return m_layout.capacity(); }

  UInt32 GetChannelLayoutTags(AudioChannelLayoutTag* outTags) override;
  UInt32 GetAudioChannelLayout(AudioChannelLayout* outLayout, bool& outWritable) override;
  OSStatus SetAudioChannelLayout(const AudioChannelLayout& layout) override;
  OSStatus RemoveAudioChannelLayout() override;

private:
  CAudioWrapperAUChannelLayoutStore m_layout;
};

class CAudioWrapperAUOutputElement : public AUOutputElement {
public:
  CAudioWrapperAUOutputElement(AUBase& unit, int32_t capacity);
  int32_t capacity() const { return m_layout.capacity(); }

  UInt32 GetChannelLayoutTags(AudioChannelLayoutTag* outTags) override;
  UInt32 GetAudioChannelLayout(AudioChannelLayout* outLayout, bool& outWritable) override;
  OSStatus SetAudioChannelLayout(const AudioChannelLayout& layout) override;
  OSStatus RemoveAudioChannelLayout() override;

private:
  CAudioWrapperAUChannelLayoutStore m_layout;
};

}  // namespace zun
