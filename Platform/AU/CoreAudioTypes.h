#pragma once

// Stand-in for the audio data types the AudioUnit interface passes: stream formats,
// buffer lists, time stamps and channel layouts.

#include <cstddef>
#include <cstdint>

#include "AUConstants.h"

typedef double Float64;
typedef float Float32;
typedef uint32_t UInt32;
typedef int32_t SInt32;
typedef int16_t SInt16;

struct AudioStreamBasicDescription {
  Float64 mSampleRate;
  AudioFormatID mFormatID;
  AudioFormatFlags mFormatFlags;
  UInt32 mBytesPerPacket;
  UInt32 mFramesPerPacket;
  UInt32 mBytesPerFrame;
  UInt32 mChannelsPerFrame;
  UInt32 mBitsPerChannel;
  UInt32 mReserved;
};

// A float format with one buffer per channel (non-interleaved) or one buffer for all.
AudioStreamBasicDescription AUMakeFloatFormat(Float64 sampleRate, UInt32 channels,
                                              UInt32 bitsPerChannel, bool interleaved);
// Whether the fields of a linear PCM format agree with each other (frames per packet 1,
// whole bytes, byte counts matching the channels and the interleaving, a finite positive
// rate, 1 to kAUMaxChannelsPerElement channels); other format ids are never consistent.
bool AUFormatIsConsistentPCM(const AudioStreamBasicDescription& format);
// Buffers a buffer list of the format holds (channels when non-interleaved, else 1).
UInt32 AUFormatBufferCount(const AudioStreamBasicDescription& format);

struct AudioBuffer {
  UInt32 mNumberChannels;
  UInt32 mDataByteSize;
  void* mData;
};

// Variable length: mNumberBuffers entries of mBuffers.
struct AudioBufferList {
  UInt32 mNumberBuffers;
  AudioBuffer mBuffers[1];
};

// Bytes of a buffer list with that many buffers.
inline size_t AUBufferListSize(UInt32 buffers) {
  return offsetof(AudioBufferList, mBuffers) + sizeof(AudioBuffer) * (buffers > 0 ? buffers : 1);
}

struct SMPTETime {
  int16_t mSubframes;
  int16_t mSubframeDivisor;
  UInt32 mCounter;
  UInt32 mType;
  UInt32 mFlags;
  int16_t mHours;
  int16_t mMinutes;
  int16_t mSeconds;
  int16_t mFrames;
};

struct AudioTimeStamp {
  Float64 mSampleTime;
  uint64_t mHostTime;
  Float64 mRateScalar;
  uint64_t mWordClockTime;
  SMPTETime mSMPTETime;
  UInt32 mFlags;
  UInt32 mReserved;
};

enum : UInt32 { kAudioTimeStampSampleTimeValid = 1u << 0 };

typedef UInt32 AudioChannelBitmap;
typedef UInt32 AudioChannelFlags;

struct AudioChannelDescription {
  AudioChannelLabel mChannelLabel;
  AudioChannelFlags mChannelFlags;
  Float32 mCoordinates[3];
};

// Variable length: mNumberChannelDescriptions entries of mChannelDescriptions (12 bytes
// of head, 20 per description).
struct AudioChannelLayout {
  AudioChannelLayoutTag mChannelLayoutTag;
  AudioChannelBitmap mChannelBitmap;
  UInt32 mNumberChannelDescriptions;
  AudioChannelDescription mChannelDescriptions[1];
};

// Bytes of a layout with that many channel descriptions.
inline size_t AUChannelLayoutSize(UInt32 descriptions) {
  return offsetof(AudioChannelLayout, mChannelDescriptions) +
         sizeof(AudioChannelDescription) * descriptions;
}

// The channel-layout utility: channels of a layout (descriptions for tag 0, set bits
// for a bitmap, the tag's low 16 bits otherwise).
UInt32 AUChannelLayoutNumberChannels(const AudioChannelLayout& layout);
