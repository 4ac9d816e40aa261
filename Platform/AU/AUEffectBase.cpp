#include "AUEffectBase.h"

#include <cstring>

AUEffectBase::AUEffectBase(AudioComponentInstance inInstance, bool inProcessesInPlace)
    : AUBase(inInstance, 1, 1), mProcessesInPlace(inProcessesInPlace) {}

OSStatus AUEffectBase::Initialize() {
  AUIOElement* input = Inputs().GetIOElement(0);
  AUIOElement* output = Outputs().GetIOElement(0);
  if (!input || !output) return kAudioUnitErr_InvalidElement;
  const auto in = static_cast<SInt16>(input->NumberChannels());
  const auto out = static_cast<SInt16>(output->NumberChannels());
  const AUChannelInfo* table = nullptr;
  const UInt32 count = SupportedNumChannels(&table);
  if (count == 0 || !table) return in == out ? noErr : kAudioUnitErr_FormatNotSupported;
  for (UInt32 i = 0; i < count; ++i) {
    const bool inOk = table[i].inChannels < 0 || table[i].inChannels == in;
    const bool outOk = table[i].outChannels < 0 || table[i].outChannels == out;
    if (inOk && outOk) return noErr;
  }
  return kAudioUnitErr_FormatNotSupported;
}

OSStatus AUEffectBase::Reset(AudioUnitScope, AudioUnitElement) {
  return noErr;
}

OSStatus AUEffectBase::GetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                       AudioUnitElement inElement, UInt32& outDataSize,
                                       bool& outWritable) {
  if (inID == kAudioUnitProperty_BypassEffect) {
    if (inScope != kAudioUnitScope_Global) return kAudioUnitErr_InvalidScope;
    outDataSize = sizeof(UInt32);
    outWritable = true;
    return noErr;
  }
  return AUBase::GetPropertyInfo(inID, inScope, inElement, outDataSize, outWritable);
}

OSStatus AUEffectBase::GetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                   AudioUnitElement inElement, void* outData) {
  if (inID == kAudioUnitProperty_BypassEffect) {
    const UInt32 on = ShouldBypassEffect() ? 1 : 0;
    std::memcpy(outData, &on, sizeof on);
    return noErr;
  }
  return AUBase::GetProperty(inID, inScope, inElement, outData);
}

OSStatus AUEffectBase::SetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                   AudioUnitElement inElement, const void* inData,
                                   UInt32 inDataSize) {
  if (inID == kAudioUnitProperty_BypassEffect) {
    UInt32 on;
    std::memcpy(&on, inData, sizeof on);
    const bool flag = on != 0;
    if (flag != ShouldBypassEffect()) {
      SetBypassEffect(flag);
      PropertyChanged(inID, inScope, inElement);
    }
    return noErr;
  }
  return AUBase::SetProperty(inID, inScope, inElement, inData, inDataSize);
}

OSStatus AUEffectBase::Render(AudioUnitRenderActionFlags& ioActionFlags,
                              const AudioTimeStamp& inTimeStamp, UInt32 inNumberFrames) {
  AUInputElement* input = GetInput(0);
  AUOutputElement* output = GetOutput(0);
  if (!input || !output) return kAudioUnitErr_InvalidElement;
  OSStatus status = input->PullInput(ioActionFlags, inTimeStamp, 0, inNumberFrames);
  if (status != noErr) return status;
  const AudioBufferList* in = input->GetBufferList();
  AudioBufferList* out = output->GetBufferList();
  if (!in || !out) return kAudioUnitErr_Uninitialized;
  if (!ShouldBypassEffect()) return ProcessBufferLists(ioActionFlags, *in, *out, inNumberFrames);

  const AudioStreamBasicDescription& inFormat = input->GetStreamFormat();
  const AudioStreamBasicDescription& outFormat = output->GetStreamFormat();
  const bool sameShape = inFormat.mFormatFlags == outFormat.mFormatFlags &&
                         inFormat.mBitsPerChannel == outFormat.mBitsPerChannel &&
                         inFormat.mBytesPerFrame == outFormat.mBytesPerFrame;
  const UInt32 bytes = inNumberFrames * outFormat.mBytesPerFrame;
  for (UInt32 i = 0; i < out->mNumberBuffers; ++i) {
    void* dest = out->mBuffers[i].mData;
    if (sameShape && i < in->mNumberBuffers && in->mBuffers[i].mData)
      std::memmove(dest, in->mBuffers[i].mData, bytes);
    else
      std::memset(dest, 0, bytes);
  }
  return noErr;
}

void AUEffectBase::SetBypassEffect(bool inFlag) {
  mBypassEffect.store(inFlag, std::memory_order_relaxed);
}

Float64 AUEffectBase::GetSampleRate() {
  AUIOElement* output = Outputs().GetIOElement(0);
  return output ? output->GetStreamFormat().mSampleRate : 44100.0;
}

AUMIDIBase::~AUMIDIBase() = default;

OSStatus AUMIDIBase::HandleMidiEvent(UInt8, UInt8, UInt8, UInt8, UInt32) {
  return kAudio_UnimplementedError;
}

OSStatus AUMIDIBase::MIDIEvent(UInt32 inStatus, UInt32 inData1, UInt32 inData2,
                               UInt32 inOffsetSampleFrame) {
  if ((inStatus & 0x80) == 0 || (inStatus & 0xF0) == 0xF0) return noErr;
  return HandleMidiEvent(static_cast<UInt8>(inStatus & 0xF0), static_cast<UInt8>(inStatus & 0x0F),
                         static_cast<UInt8>(inData1 & 0x7F), static_cast<UInt8>(inData2 & 0x7F),
                         inOffsetSampleFrame);
}

AUMIDIEffectBase::AUMIDIEffectBase(AudioComponentInstance inInstance, bool inProcessesInPlace)
    : AUEffectBase(inInstance, inProcessesInPlace) {}
