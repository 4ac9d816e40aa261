// Property writes from arbitrary bytes: each record picks a byte-valued property (stream
// format, sample rate, slice size, offline, bypass, channel layout), a scope and an
// element and gives the rest of the record as its value; then the unit is initialised
// and renders one slice from a silent input.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "AUEffectBase.h"

namespace {

class Unit : public AUEffectBase {
public:
  Unit() : AUEffectBase(nullptr) { CreateElements(); }
  OSStatus ProcessBufferLists(AudioUnitRenderActionFlags&, const AudioBufferList&,
                              AudioBufferList& out, UInt32 frames) override {
    for (UInt32 b = 0; b < out.mNumberBuffers; ++b)
      std::memset(out.mBuffers[b].mData, 0,
                  frames * Outputs().GetIOElement(0)->GetStreamFormat().mBytesPerFrame);
    return noErr;
  }
};

OSStatus silence(void*, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                 AudioBufferList* io) {
  for (UInt32 b = 0; b < io->mNumberBuffers; ++b)
    std::memset(io->mBuffers[b].mData, 0, io->mBuffers[b].mDataByteSize);
  (void)frames;
  return noErr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const AudioUnitPropertyID ids[] = {kAudioUnitProperty_StreamFormat,
                                            kAudioUnitProperty_SampleRate,
                                            kAudioUnitProperty_MaximumFramesPerSlice,
                                            kAudioUnitProperty_OfflineRender,
                                            kAudioUnitProperty_BypassEffect,
                                            kAudioUnitProperty_AudioChannelLayout,
                                            kAudioUnitProperty_Latency,
                                            kAudioUnitProperty_ElementCount};
  Unit unit;
  AURenderCallbackStruct cb{silence, nullptr};
  unit.DispatchSetProperty(kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &cb,
                           sizeof cb);
  // Records: head byte (property, scope), element byte, length byte, then the value.
  while (size >= 3) {
    const AudioUnitPropertyID id = ids[data[0] % 8];
    const AudioUnitScope scope = (data[0] >> 3) % 4;
    const AudioUnitElement element = data[1] % 3;
    size_t length = data[2];
    data += 3;
    size -= 3;
    if (length > size) length = size;
    std::vector<uint8_t> value(data, data + length);  // exactly length bytes
    unit.DispatchSetProperty(id, scope, element, length ? value.data() : nullptr,
                             static_cast<UInt32>(length));
    std::vector<uint8_t> out(256);
    UInt32 outSize = static_cast<UInt32>(out.size());
    unit.DispatchGetProperty(id, scope, element, out.data(), &outSize);
    data += length;
    size -= length;
  }
  if (unit.DoInitialize() == noErr) {
    const AudioStreamBasicDescription f = unit.Outputs().GetIOElement(0)->GetStreamFormat();
    const UInt32 buffers = AUFormatBufferCount(f);
    const UInt32 frames = unit.GetMaxFramesPerSlice() < 64 ? unit.GetMaxFramesPerSlice() : 64;
    std::vector<unsigned char> listMemory(AUBufferListSize(buffers));
    auto* list = reinterpret_cast<AudioBufferList*>(listMemory.data());
    list->mNumberBuffers = buffers;
    for (UInt32 b = 0; b < buffers; ++b) list->mBuffers[b] = AudioBuffer{0, 0, nullptr};
    AudioUnitRenderActionFlags flags = 0;
    AudioTimeStamp ts{};
    unit.DoRender(flags, ts, 0, frames, *list);
    unit.DoCleanup();
  }
  return 0;
}
