#pragma once

// An effect: one input bus pulled through element 0 and one output bus. Render pulls
// the input and, unless bypassed, hands both buffer lists to ProcessBufferLists. An
// effect that also takes MIDI derives from AUMIDIEffectBase.

#include <atomic>

#include "AUBase.h"

class AUEffectBase : public AUBase {
public:
  // In-place processing is recorded for the unit; buffers are always separate here.
  explicit AUEffectBase(AudioComponentInstance inInstance, bool inProcessesInPlace = true);

  // The input and output channel counts of element 0 must form a pairing that
  // SupportedNumChannels allows (equal counts when it lists none), else
  // kAudioUnitErr_FormatNotSupported.
  OSStatus Initialize() override;
  OSStatus Reset(AudioUnitScope inScope, AudioUnitElement inElement) override;
  // Adds the bypass property (21, global, u32).
  OSStatus GetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope,
                           AudioUnitElement inElement, UInt32& outDataSize,
                           bool& outWritable) override;
  OSStatus GetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                       void* outData) override;
  OSStatus SetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                       const void* inData, UInt32 inDataSize) override;
  // Pulls input element 0 (kAudioUnitErr_InvalidElement when it or output element 0 is
  // missing, kAudioUnitErr_NoConnection when nothing feeds it); bypassed, the input is
  // copied to the output (silence when the two formats differ); otherwise
  // ProcessBufferLists runs.
  OSStatus Render(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                  UInt32 inNumberFrames) override;

  virtual void SetBypassEffect(bool inFlag);
  bool ShouldBypassEffect() const { return mBypassEffect.load(std::memory_order_relaxed); }
  bool ProcessesInPlace() const { return mProcessesInPlace; }
  // The sample rate of output element 0 (44100 when it is missing).
  Float64 GetSampleRate();

private:
  bool mProcessesInPlace;
  std::atomic<bool> mBypassEffect{false};  // set by the host, read while rendering
};

// Receives the MIDI events the host sends.
class AUMIDIBase {
public:
  virtual ~AUMIDIBase();
  // One channel message: the status nibble (0x80 to 0xE0), the channel (0 to 15), two
  // data bytes and the frame in the next render slice. Default: not handled.
  virtual OSStatus HandleMidiEvent(UInt8 inStatus, UInt8 inChannel, UInt8 inData1, UInt8 inData2,
                                   UInt32 inStartFrame);
  // Splits a status byte into status and channel; system messages (0xF0 and up) and
  // bytes without the status bit are ignored.
  OSStatus MIDIEvent(UInt32 inStatus, UInt32 inData1, UInt32 inData2, UInt32 inOffsetSampleFrame);
};

class AUMIDIEffectBase : public AUEffectBase, public AUMIDIBase {
public:
  explicit AUMIDIEffectBase(AudioComponentInstance inInstance, bool inProcessesInPlace = true);
};
