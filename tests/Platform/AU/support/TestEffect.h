#pragma once

// A tiny effect on the stand-in SDK: two indexed global parameters (gain, spare), float
// buffers scaled by the gain, a channel table of {1,1} and {2,2}, layout-aware elements
// of capacity 2, a per-element message queue behind a size-checked property, and MIDI
// and parameter changes reported to the host.

#include <deque>
#include <vector>

#include "AUEffectBase.h"
#include "AUEventListener.h"
#include "AUPlugInDispatch.h"

namespace autest {

constexpr UInt32 kParamCount = 2;
constexpr AudioUnitParameterID kGain = 0;
// Read with element = byte count: pops the oldest queued message of exactly that size.
constexpr AudioUnitPropertyID kQueueProperty = 70000;

// Keeps one channel layout of at most capacity channels.
class LayoutElement : public AUInputElement {
public:
  LayoutElement(AUBase& unit, UInt32 capacity) : AUInputElement(unit), mCapacity(capacity) {}
  UInt32 GetChannelLayoutTags(AudioChannelLayoutTag* outTags) override;
  UInt32 GetAudioChannelLayout(AudioChannelLayout* outLayout, bool& outWritable) override;
  OSStatus SetAudioChannelLayout(const AudioChannelLayout& layout) override;
  OSStatus RemoveAudioChannelLayout() override;

private:
  UInt32 mCapacity;
  std::vector<unsigned char> mLayout;
};

struct MidiRecord {
  UInt8 status, channel, data1, data2;
  UInt32 frame;
};

class TestEffect : public AUMIDIEffectBase {
public:
  explicit TestEffect(AudioComponentInstance instance);
  ~TestEffect() override;

  UInt32 Version() override { return 0x010F00; }
  OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                           UInt32& size, bool& writable) override;
  OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                       void* data) override;
  OSStatus SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                        AudioUnitParameterValue value, UInt32 offset) override;
  OSStatus ProcessBufferLists(AudioUnitRenderActionFlags& flags, const AudioBufferList& in,
                              AudioBufferList& out, UInt32 frames) override;
  OSStatus GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id,
                            AudioUnitParameterInfo& info) override;
  UInt32 SupportedNumChannels(const AUChannelInfo** outInfo) override;
  std::unique_ptr<AUElement> CreateElement(AudioUnitScope scope, AudioUnitElement element) override;
  OSStatus HandleMidiEvent(UInt8 status, UInt8 channel, UInt8 data1, UInt8 data2,
                           UInt32 frame) override;

  std::deque<std::vector<unsigned char>> queue;
  std::vector<MidiRecord> midi;
  int processCalls = 0;
};

// Component registrations (made once): through the plug-in factory and through an entry
// point.
AudioComponent factoryComponent();
AudioComponent entryComponent();
AudioComponentDescription testDescription(UInt32 subtype);

// The unit behind an instance opened through either way.
TestEffect* unitOf(AudioUnit unit);

}  // namespace autest
