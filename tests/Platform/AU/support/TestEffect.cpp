#include "support/TestEffect.h"

#include <cstring>
#include <map>

namespace autest {

namespace {

// Units by instance, so tests reach the unit behind either way of opening.
std::map<AudioUnit, TestEffect*>& units() {
  static std::map<AudioUnit, TestEffect*> m;
  return m;
}

}  // namespace

UInt32 LayoutElement::GetChannelLayoutTags(AudioChannelLayoutTag* outTags) {
  const AudioChannelLayoutTag tags[] = {kAudioChannelLayoutTag_Mono, kAudioChannelLayoutTag_Stereo};
  const UInt32 count = mCapacity >= 2 ? 2 : 1;
  if (outTags) std::memcpy(outTags, tags, count * sizeof tags[0]);
  return count;
}

UInt32 LayoutElement::GetAudioChannelLayout(AudioChannelLayout* outLayout, bool& outWritable) {
  if (outLayout && !mLayout.empty()) std::memcpy(outLayout, mLayout.data(), mLayout.size());
  outWritable = true;
  return static_cast<UInt32>(mLayout.size());
}

OSStatus LayoutElement::SetAudioChannelLayout(const AudioChannelLayout& layout) {
  if (AUChannelLayoutNumberChannels(layout) > mCapacity) return kAudioUnitErr_FormatNotSupported;
  const auto* bytes = reinterpret_cast<const unsigned char*>(&layout);
  mLayout.assign(bytes, bytes + AUChannelLayoutSize(layout.mNumberChannelDescriptions));
  return noErr;
}

OSStatus LayoutElement::RemoveAudioChannelLayout() {
  mLayout.clear();
  return noErr;
}

TestEffect::TestEffect(AudioComponentInstance instance) : AUMIDIEffectBase(instance, false) {
  CreateElements();
  Globals().GetElement(0)->UseIndexedParameters(kParamCount);
  Globals().GetElement(0)->SetParameter(kGain, 1.0f);
  if (instance) units()[instance] = this;
}

TestEffect::~TestEffect() {
  units().erase(GetComponentInstance());
}

OSStatus TestEffect::GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope,
                                     AudioUnitElement element, UInt32& size, bool& writable) {
  if (id == kQueueProperty && scope == kAudioUnitScope_Global) {
    size = element;
    writable = false;
    return noErr;
  }
  return AUMIDIEffectBase::GetPropertyInfo(id, scope, element, size, writable);
}

OSStatus TestEffect::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope,
                                 AudioUnitElement element, void* data) {
  if (id == kQueueProperty && scope == kAudioUnitScope_Global) {
    if (queue.empty()) return noErr;
    std::vector<unsigned char> message = std::move(queue.front());
    queue.pop_front();
    if (message.size() != element) return kAudioUnitErr_InvalidPropertyValue;
    std::memcpy(data, message.data(), message.size());
    return noErr;
  }
  return AUMIDIEffectBase::GetProperty(id, scope, element, data);
}

OSStatus TestEffect::SetParameter(AudioUnitParameterID id, AudioUnitScope scope,
                                  AudioUnitElement element, AudioUnitParameterValue value,
                                  UInt32 offset) {
  const OSStatus status = AUMIDIEffectBase::SetParameter(id, scope, element, value, offset);
  if (status == noErr && scope == kAudioUnitScope_Global) {
    AudioUnitEvent event{};
    event.mEventType = kAudioUnitEvent_ParameterValueChange;
    event.mArgument.mParameter = {GetComponentInstance(), id, kAudioUnitScope_Global, 0};
    AUEventListenerNotify(nullptr, nullptr, &event);
  }
  return status;
}

OSStatus TestEffect::ProcessBufferLists(AudioUnitRenderActionFlags&, const AudioBufferList& in,
                                        AudioBufferList& out, UInt32 frames) {
  ++processCalls;
  const float gain = Globals().GetElement(0)->GetParameter(kGain);
  for (UInt32 b = 0; b < out.mNumberBuffers; ++b) {
    auto* dst = static_cast<float*>(out.mBuffers[b].mData);
    const auto* src =
        b < in.mNumberBuffers ? static_cast<const float*>(in.mBuffers[b].mData) : nullptr;
    for (UInt32 i = 0; i < frames; ++i) dst[i] = src ? src[i] * gain : 0.0f;
  }
  return noErr;
}

OSStatus TestEffect::GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id,
                                      AudioUnitParameterInfo& info) {
  if (scope != kAudioUnitScope_Global || id >= kParamCount) return kAudioUnitErr_InvalidParameter;
  info = AudioUnitParameterInfo{};
  info.flags = kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable;
  info.maxValue = 1.0f;
  info.defaultValue = id == kGain ? 1.0f : 0.0f;
  return noErr;
}

UInt32 TestEffect::SupportedNumChannels(const AUChannelInfo** outInfo) {
  static const AUChannelInfo table[] = {{1, 1}, {2, 2}};
  if (outInfo) *outInfo = table;
  return 2;
}

std::unique_ptr<AUElement> TestEffect::CreateElement(AudioUnitScope scope,
                                                     AudioUnitElement element) {
  if (scope == kAudioUnitScope_Input) return std::make_unique<LayoutElement>(*this, 2);
  return AUMIDIEffectBase::CreateElement(scope, element);
}

OSStatus TestEffect::HandleMidiEvent(UInt8 status, UInt8 channel, UInt8 data1, UInt8 data2,
                                     UInt32 frame) {
  midi.push_back(MidiRecord{status, channel, data1, data2, frame});
  return noErr;
}

namespace {

OSStatus entry(ComponentParameters* params, void* storage) {
  if (params->what == kComponentOpenSelect) {
    AUEnsureProcessSetUp();
    auto instance = reinterpret_cast<ComponentInstance>(params->params[0]);
    return AUCatchStatus([&]() -> OSStatus {
      auto* unit = new TestEffect(instance);
      try {
        unit->PostConstructor();
      } catch (...) {
        delete unit;
        throw;
      }
      SetComponentInstanceStorage(instance, static_cast<AUBase*>(unit));
      return noErr;
    });
  }
  return AUComponentEntryDispatch(params, static_cast<AUBase*>(storage));
}

}  // namespace

AudioComponentDescription testDescription(UInt32 subtype) {
  return AudioComponentDescription{kAudioUnitType_Effect, subtype, 0x54656D62 /* 'Temb' */, 0, 0};
}

AudioComponent factoryComponent() {
  static AudioComponent c = [] {
    const AudioComponentDescription desc = testDescription(0x74737466);  // 'tstf'
    CFStringRef name = CFStringCreateWithCString(nullptr, "Test: factory", kCFStringEncodingASCII);
    AudioComponent r = AudioComponentRegister(&desc, name, 0x010F00, AUPlugInFactory<TestEffect>);
    CFRelease(name);
    return r;
  }();
  return c;
}

AudioComponent entryComponent() {
  static AudioComponent c = [] {
    const AudioComponentDescription desc = testDescription(0x74737465);  // 'tste'
    return RegisterComponent(&desc, entry, nullptr);
  }();
  return c;
}

TestEffect* unitOf(AudioUnit unit) {
  auto it = units().find(unit);
  return it == units().end() ? nullptr : it->second;
}

}  // namespace autest
