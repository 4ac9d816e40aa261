#include "AUElement.h"

#include <cstring>

#include "AUBase.h"

AUElement::AUElement(AUBase& audioUnit) : mAudioUnit(audioUnit) {}

AUElement::~AUElement() = default;

void AUElement::UseIndexedParameters(UInt32 count) {
  auto values = std::make_unique<std::atomic<AudioUnitParameterValue>[]>(count > 0 ? count : 1);
  for (UInt32 i = 0; i < count; ++i) values[i].store(0.0f, std::memory_order_relaxed);
  mParameters = std::move(values);
  mParameterCount = count;
}

AudioUnitParameterValue AUElement::GetParameter(AudioUnitParameterID id) const {
  if (id >= mParameterCount) throw AUException(kAudioUnitErr_InvalidParameter);
  return mParameters[id].load(std::memory_order_relaxed);
}

void AUElement::SetParameter(AudioUnitParameterID id, AudioUnitParameterValue value) {
  if (id >= mParameterCount) throw AUException(kAudioUnitErr_InvalidParameter);
  mParameters[id].store(value, std::memory_order_relaxed);
}

AUIOElement::AUIOElement(AUBase& audioUnit)
    : AUElement(audioUnit), mStreamFormat(AUMakeFloatFormat(44100.0, 2, 32, false)) {}

AUIOElement::~AUIOElement() = default;

OSStatus AUIOElement::SetStreamFormat(const AudioStreamBasicDescription& format) {
  mStreamFormat = format;
  return noErr;
}

UInt32 AUIOElement::GetChannelLayoutTags(AudioChannelLayoutTag*) {
  return 0;
}

UInt32 AUIOElement::GetAudioChannelLayout(AudioChannelLayout*, bool& outWritable) {
  outWritable = false;
  return 0;
}

OSStatus AUIOElement::SetAudioChannelLayout(const AudioChannelLayout&) {
  return kAudioUnitErr_InvalidProperty;
}

OSStatus AUIOElement::RemoveAudioChannelLayout() {
  return kAudioUnitErr_InvalidProperty;
}

void AUIOElement::AllocateBuffer(UInt32 maxFrames) {
  DeallocateBuffer();
  const UInt32 buffers = AUFormatBufferCount(mStreamFormat);
  const size_t bytesPerBuffer = size_t(maxFrames) * mStreamFormat.mBytesPerFrame;
  mBufferMemory.assign(bytesPerBuffer * buffers, 0);
  mBufferListMemory.assign(AUBufferListSize(buffers), 0);
  mBufferList = reinterpret_cast<AudioBufferList*>(mBufferListMemory.data());
  mBufferList->mNumberBuffers = buffers;
  mAllocatedFrames = maxFrames;
}

void AUIOElement::DeallocateBuffer() {
  mBufferMemory.clear();
  mBufferMemory.shrink_to_fit();
  mBufferListMemory.clear();
  mBufferListMemory.shrink_to_fit();
  mBufferList = nullptr;
  mAllocatedFrames = 0;
  mPrepared = false;
}

AudioBufferList* AUIOElement::PrepareBuffer(UInt32 frames) {
  if (!mBufferList || frames > mAllocatedFrames) return nullptr;
  const UInt32 buffers = mBufferList->mNumberBuffers;
  const size_t stride = size_t(mAllocatedFrames) * mStreamFormat.mBytesPerFrame;
  const bool nonInterleaved = (mStreamFormat.mFormatFlags & kAudioFormatFlagIsNonInterleaved) != 0;
  for (UInt32 i = 0; i < buffers; ++i) {
    AudioBuffer& b = mBufferList->mBuffers[i];
    b.mNumberChannels = nonInterleaved ? 1 : mStreamFormat.mChannelsPerFrame;
    b.mDataByteSize = frames * mStreamFormat.mBytesPerFrame;
    b.mData = mBufferMemory.data() + stride * i;
  }
  mPrepared = true;
  return mBufferList;
}

AUInputElement::AUInputElement(AUBase& audioUnit) : AUIOElement(audioUnit) {}

void AUInputElement::SetConnection(const AudioUnitConnection& connection) {
  mConnection = connection;
  if (connection.sourceAudioUnit) mCallback = AURenderCallbackStruct{};
}

void AUInputElement::SetInputCallback(AURenderCallback proc, void* refCon) {
  mCallback = AURenderCallbackStruct{proc, refCon};
  if (proc) mConnection = AudioUnitConnection{};
}

OSStatus AUInputElement::PullInput(AudioUnitRenderActionFlags& ioActionFlags,
                                   const AudioTimeStamp& inTimeStamp, AudioUnitElement inElement,
                                   UInt32 inNumberFrames) {
  if (!IsActive()) return kAudioUnitErr_NoConnection;
  AudioBufferList* list = PrepareBuffer(inNumberFrames);
  if (!list) return kAudioUnitErr_Uninitialized;
  const UInt32 buffers = list->mNumberBuffers;
  const OSStatus status =
      mCallback.inputProc
          ? mCallback.inputProc(mCallback.inputProcRefCon, &ioActionFlags, &inTimeStamp, inElement,
                                inNumberFrames, list)
          : AudioUnitRender(mConnection.sourceAudioUnit, &ioActionFlags, &inTimeStamp,
                            mConnection.sourceOutputNumber, inNumberFrames, list);
  if (status != noErr) return status;
  // The source may point the buffers elsewhere, but not change how many there are.
  if (list->mNumberBuffers != buffers) {
    list->mNumberBuffers = buffers;
    PrepareBuffer(inNumberFrames);
    return kAudio_ParamError;
  }
  for (UInt32 i = 0; i < buffers; ++i)
    if (!list->mBuffers[i].mData) return kAudio_ParamError;
  return noErr;
}

AUOutputElement::AUOutputElement(AUBase& audioUnit) : AUIOElement(audioUnit) {}

AUScope::AUScope(AUBase& audioUnit, AudioUnitScope scope) : mAudioUnit(audioUnit), mScope(scope) {}

AUScope::~AUScope() = default;

AUElement* AUScope::GetElement(UInt32 index) const {
  return index < mElements.size() ? mElements[index].get() : nullptr;
}

AUIOElement* AUScope::GetIOElement(UInt32 index) const {
  return dynamic_cast<AUIOElement*>(GetElement(index));
}

void AUScope::SetNumberOfElements(UInt32 count) {
  if (count < mElements.size()) mElements.resize(count);
  while (mElements.size() < count)
    mElements.push_back(mAudioUnit.CreateElement(mScope, static_cast<UInt32>(mElements.size())));
}
