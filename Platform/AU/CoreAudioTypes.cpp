#include "CoreAudioTypes.h"

#include <bit>
#include <cmath>

AudioStreamBasicDescription AUMakeFloatFormat(Float64 sampleRate, UInt32 channels,
                                              UInt32 bitsPerChannel, bool interleaved) {
  AudioStreamBasicDescription f{};
  f.mSampleRate = sampleRate;
  f.mFormatID = kAudioFormatLinearPCM;
  f.mFormatFlags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked |
                   (interleaved ? 0u : static_cast<UInt32>(kAudioFormatFlagIsNonInterleaved));
  f.mFramesPerPacket = 1;
  f.mChannelsPerFrame = channels;
  f.mBitsPerChannel = bitsPerChannel;
  f.mBytesPerFrame = bitsPerChannel / 8 * (interleaved ? channels : 1);
  f.mBytesPerPacket = f.mBytesPerFrame;
  return f;
}

bool AUFormatIsConsistentPCM(const AudioStreamBasicDescription& f) {
  if (f.mFormatID != kAudioFormatLinearPCM) return false;
  if (!std::isfinite(f.mSampleRate) || f.mSampleRate <= 0.0) return false;
  if (f.mChannelsPerFrame < 1 || f.mChannelsPerFrame > kAUMaxChannelsPerElement) return false;
  if (f.mFramesPerPacket != 1 || f.mBitsPerChannel == 0 || f.mBitsPerChannel % 8 != 0 ||
      f.mBitsPerChannel > 64)
    return false;
  const bool nonInterleaved = (f.mFormatFlags & kAudioFormatFlagIsNonInterleaved) != 0;
  const UInt32 sample = f.mBitsPerChannel / 8;
  const UInt32 frame = nonInterleaved ? sample : sample * f.mChannelsPerFrame;
  return f.mBytesPerFrame == frame && f.mBytesPerPacket == frame;
}

UInt32 AUFormatBufferCount(const AudioStreamBasicDescription& f) {
  return (f.mFormatFlags & kAudioFormatFlagIsNonInterleaved) ? f.mChannelsPerFrame : 1;
}

UInt32 AUChannelLayoutNumberChannels(const AudioChannelLayout& layout) {
  if (layout.mChannelLayoutTag == kAudioChannelLayoutTag_UseChannelDescriptions)
    return layout.mNumberChannelDescriptions;
  if (layout.mChannelLayoutTag == kAudioChannelLayoutTag_UseChannelBitmap)
    return static_cast<UInt32>(std::popcount(layout.mChannelBitmap));
  return layout.mChannelLayoutTag & 0xFFFF;
}
