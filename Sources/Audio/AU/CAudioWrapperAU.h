#pragma once

// The AudioUnit face of one plug-in instance: an effect that also takes MIDI. It answers
// the host's property, parameter, preset, state, MIDI and render calls through the
// instance, carries the editors' messages over custom properties and names the editor
// view factory. Built by the component's factory or entry point (CAudioWrapperAUEntry.h).

#include <atomic>
#include <cstdint>

#include "AUEffectBase.h"
#include "AUPropertyIds.h"
#include "CArray.h"
#include "CAudioWrapper.h"

namespace zun {

class CAudioInterfaceBaseConnectorAU;
struct CAudioWrapperAUHandOver;

class CAudioWrapperAU : public AUMIDIEffectBase, public CAudioWrapper {
public:
  // The class-info key of the instance's state blob.
  static constexpr const char* kStateKey = "ZunPluginState";
  // Class name the Cocoa view property names.
  static constexpr const char* kViewFactoryClass = kAUViewFactoryClass;

  explicit CAudioWrapperAU(AudioComponentInstance instance);
  ~CAudioWrapperAU() override;

  // An instance whose start-up failed is never handed to the host: opening fails.
  void PostConstructor() override;

  UInt32 Version() override;
  OSStatus Initialize() override;
  void Cleanup() override;
  OSStatus Reset(AudioUnitScope scope, AudioUnitElement element) override;
  OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                           UInt32& outDataSize, bool& outWritable) override;
  OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                       void* outData) override;
  OSStatus SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                       const void* inData, UInt32 inDataSize) override;
  OSStatus GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                        AudioUnitParameterValue& outValue) override;
  OSStatus SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                        AudioUnitParameterValue value, UInt32 bufferOffset) override;
  OSStatus ProcessBufferLists(AudioUnitRenderActionFlags& flags, const AudioBufferList& in,
                              AudioBufferList& out, UInt32 frames) override;
  OSStatus Render(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& timeStamp,
                  UInt32 frames) override;
  OSStatus GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id,
                            AudioUnitParameterInfo& outInfo) override;
  OSStatus SaveState(CFPropertyListRef* outData) override;
  OSStatus RestoreState(CFPropertyListRef inData) override;
  OSStatus GetPresets(CFArrayRef* outData) const override;
  OSStatus NewFactoryPresetSet(const AUPreset& preset) override;
  CFURLRef CopyIconLocation() override;
  Float64 GetLatency() override;
  void notifyLatency() override;
  Float64 GetTailTime() override;
  bool SupportsTail() override;
  UInt32 SupportedNumChannels(const AUChannelInfo** outInfo) override;
  std::unique_ptr<AUElement> CreateElement(AudioUnitScope scope, AudioUnitElement element) override;
  OSStatus SetAudioChannelLayout(AudioUnitScope scope, AudioUnitElement element,
                                 const AudioChannelLayout* layout) override;
  void SetBypassEffect(bool flag) override;
  // Buses wider than they can be (the main buses' internal channel count, the
  // side-chain's 2) are refused.
  bool ValidFormat(AudioUnitScope scope, AudioUnitElement element,
                   const AudioStreamBasicDescription& format) override;

  void hostParamValueChanged(uint32_t index) override;
  void onProgramChanged(const CAudioParamRegistryUpdate* update) override;
  void hostBeginGesture(uint32_t hostIndex) override;
  void hostEndGesture(uint32_t hostIndex) override;

  OSStatus HandleMidiEvent(UInt8 status, UInt8 channel, UInt8 data1, UInt8 data2,
                           UInt32 startFrame) override;

  // Whether the start-up went through (else the unit answers only the SDK's defaults).
  bool isReady() const { return m_ready; }
  // Off the render thread: sets a host parameter as SetParameter does where it is given.
  void setHostParamNow(uint32_t index, float value);

private:
  // Throws AUException(-10877) when input element 0 is missing.
  void updateSideChainFormat(bool reactivate);
  int32_t hostParamCount() const;
  CAudioExtParam* hostParam(AudioUnitParameterID id) const;
  void notifyHost(AudioUnitEventType type, uint32_t id);
  void mirrorHostParam(uint32_t index);
  // A host parameter given on the render thread is set on the builder's thread
  // (CAudioWrapperAUHandOver.cpp): false where it is set in place (another thread,
  // offline, no builder).
  bool handOverHostParam(uint32_t index, float value);
  // Given in place after one handed over: the handed value is dropped.
  void dropHandedHostParam(uint32_t index);
  // Once a block: posts what a build already past it left waiting.
  void postHandOver();
  // Before a reset, a start, a state saved or taken and a preset: what is still handed
  // over is set now, so that it is in force from the next block and in the state.
  void settleHandOver();
  void startHandOver();
  void endHandOver();
  static void contextNameChanged(void* refCon, AudioUnit unit, AudioUnitPropertyID id,
                                 AudioUnitScope scope, AudioUnitElement element);

  CArray<AUPreset> m_presets;
  CAudioInterfaceBaseConnectorAU* m_baseConnector = nullptr;
  CArray<AUChannelInfo> m_channelInfo;
  const AudioTimeStamp* m_renderTimeStamp = nullptr;
  bool m_ready = false;
  CAudioWrapperAUHandOver* m_handOver = nullptr;
  // The thread (threadSerial) inside a host call that sets host parameters itself (the
  // class info's restore): it sets them in place, before what the call does after them.
  std::atomic<uint64_t> m_inPlaceThread{0};
  class CInPlace {
  public:
    explicit CInPlace(CAudioWrapperAU& au) : m_au(au), m_was(au.m_inPlaceThread.load()) {
      m_au.m_inPlaceThread.store(threadSerial());
    }
    ~CInPlace() { m_au.m_inPlaceThread.store(m_was); }
    CInPlace(const CInPlace&) = delete;
    CInPlace& operator=(const CInPlace&) = delete;

  private:
    CAudioWrapperAU& m_au;
    uint64_t m_was;
  };
};

}  // namespace zun
