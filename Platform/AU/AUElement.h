#pragma once

// Scopes and elements of the AudioUnit stand-in. Every scope holds numbered elements;
// an element holds parameters, an I/O element (input or output bus) also a stream
// format, a buffer list for one slice and the channel-layout operations, which derived
// elements replace.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "AudioUnitTypes.h"

class AUBase;

class AUElement {
public:
  explicit AUElement(AUBase& audioUnit);
  virtual ~AUElement();
  AUElement(const AUElement&) = delete;
  AUElement& operator=(const AUElement&) = delete;

  AUBase& GetAudioUnit() const { return mAudioUnit; }

  // Parameters with the ids 0 to count - 1, all 0.0 at first.
  void UseIndexedParameters(UInt32 count);
  UInt32 GetNumberOfParameters() const { return mParameterCount; }
  bool HasParameter(AudioUnitParameterID id) const { return id < mParameterCount; }
  // Both throw AUException(kAudioUnitErr_InvalidParameter) for an unknown id. Safe to call
  // from the render thread while another thread sets values.
  AudioUnitParameterValue GetParameter(AudioUnitParameterID id) const;
  void SetParameter(AudioUnitParameterID id, AudioUnitParameterValue value);

private:
  AUBase& mAudioUnit;
  std::unique_ptr<std::atomic<AudioUnitParameterValue>[]> mParameters;
  UInt32 mParameterCount = 0;
};

class AUIOElement : public AUElement {
public:
  explicit AUIOElement(AUBase& audioUnit);
  ~AUIOElement() override;

  const AudioStreamBasicDescription& GetStreamFormat() const { return mStreamFormat; }
  // Stores the format; the caller has checked it (AUBase::ValidFormat).
  virtual OSStatus SetStreamFormat(const AudioStreamBasicDescription& format);
  UInt32 NumberChannels() const { return mStreamFormat.mChannelsPerFrame; }

  // Channel layouts. This element supports none: no tags, no stored layout, and setting
  // or removing one is kAudioUnitErr_InvalidProperty.
  // The supported tags into outTags (when not null); returns their count.
  virtual UInt32 GetChannelLayoutTags(AudioChannelLayoutTag* outTags);
  // Copies the stored layout to outLayout (when not null); returns its byte size.
  virtual UInt32 GetAudioChannelLayout(AudioChannelLayout* outLayout, bool& outWritable);
  virtual OSStatus SetAudioChannelLayout(const AudioChannelLayout& layout);
  virtual OSStatus RemoveAudioChannelLayout();

  // Buffers for slices of up to maxFrames frames in the current format; called when the
  // unit is initialised (not on the render thread). Throws std::bad_alloc.
  void AllocateBuffer(UInt32 maxFrames);
  void DeallocateBuffer();
  // Points the buffer list at this element's memory, sized for frames (no allocation;
  // frames must not exceed the allocated slice). Null when no buffer is allocated.
  AudioBufferList* PrepareBuffer(UInt32 frames);
  bool IsBufferListPrepared() const { return mPrepared; }
  AudioBufferList* GetBufferList() const { return mPrepared ? mBufferList : nullptr; }

private:
  AudioStreamBasicDescription mStreamFormat;
  std::vector<unsigned char> mBufferMemory;
  std::vector<unsigned char> mBufferListMemory;
  AudioBufferList* mBufferList = nullptr;
  UInt32 mAllocatedFrames = 0;
  bool mPrepared = false;
};

class AUInputElement : public AUIOElement {
public:
  explicit AUInputElement(AUBase& audioUnit);

  // Input comes from another unit's output (null source disconnects) or from a callback
  // (null proc removes it); setting one removes the other.
  void SetConnection(const AudioUnitConnection& connection);
  void SetInputCallback(AURenderCallback proc, void* refCon);
  // Connected or has a callback.
  bool IsActive() const { return mConnection.sourceAudioUnit || mCallback.inputProc; }
  // Fills this element's buffer list with inNumberFrames frames from the source; the
  // element number is what the callback is told. kAudioUnitErr_NoConnection when not
  // active, kAudioUnitErr_Uninitialized without buffers, else the source's status.
  OSStatus PullInput(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                     AudioUnitElement inElement, UInt32 inNumberFrames);

private:
  AudioUnitConnection mConnection{};
  AURenderCallbackStruct mCallback{};
};

class AUOutputElement : public AUIOElement {
public:
  explicit AUOutputElement(AUBase& audioUnit);
};

// The numbered elements of one scope; the scope owns them.
class AUScope {
public:
  AUScope(AUBase& audioUnit, AudioUnitScope scope);
  ~AUScope();

  AudioUnitScope GetScope() const { return mScope; }
  UInt32 GetNumberOfElements() const { return static_cast<UInt32>(mElements.size()); }
  // Null when the element does not exist.
  AUElement* GetElement(UInt32 index) const;
  AUIOElement* GetIOElement(UInt32 index) const;
  // Creates the missing elements up to count through AUBase::CreateElement, or removes
  // those past it.
  void SetNumberOfElements(UInt32 count);

private:
  AUBase& mAudioUnit;
  AudioUnitScope mScope;
  std::vector<std::unique_ptr<AUElement>> mElements;
};
