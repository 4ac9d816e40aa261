#pragma once

// What a host does around a unit in the tests: open and close an instance, set formats,
// feed input through a render callback and hold the output buffers.

#include <cmath>
#include <vector>

#include "AudioComponent.h"
#include "support/TestEffect.h"

namespace autest {

// An open instance, closed at the end of the scope.
class Instance {
public:
  explicit Instance(AudioComponent component) {
    status = AudioComponentInstanceNew(component, &unit);
  }
  ~Instance() {
    if (unit) AudioComponentInstanceDispose(unit);
  }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  OSStatus setFormat(AudioUnitScope scope, AudioUnitElement element,
                     const AudioStreamBasicDescription& format) {
    return AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, scope, element, &format,
                                sizeof format);
  }
  AudioStreamBasicDescription format(AudioUnitScope scope, AudioUnitElement element) {
    AudioStreamBasicDescription f{};
    UInt32 size = sizeof f;
    AudioUnitGetProperty(unit, kAudioUnitProperty_StreamFormat, scope, element, &f, &size);
    return f;
  }

  AudioUnit unit = nullptr;
  OSStatus status;
};

// The test input: channel c, absolute frame n.
inline float inputSample(UInt32 channel, double frame) {
  return static_cast<float>(std::sin(0.013 * frame + 0.7 * channel) * (0.5 + 0.25 * channel));
}

// Feeds inputSample into whatever buffers the unit pulls (non-interleaved float).
inline OSStatus feedInput(void*, AudioUnitRenderActionFlags*, const AudioTimeStamp* ts, UInt32,
                          UInt32 frames, AudioBufferList* io) {
  for (UInt32 b = 0; b < io->mNumberBuffers; ++b) {
    auto* data = static_cast<float*>(io->mBuffers[b].mData);
    for (UInt32 i = 0; i < frames; ++i) data[i] = inputSample(b, ts->mSampleTime + i);
  }
  return noErr;
}

// Host-owned output buffers for a non-interleaved float bus.
struct OutputBuffers {
  OutputBuffers(UInt32 channels, UInt32 frames)
      : storage(channels, std::vector<float>(frames)), listMemory(AUBufferListSize(channels)) {
    list()->mNumberBuffers = channels;
    for (UInt32 c = 0; c < channels; ++c)
      list()->mBuffers[c] = AudioBuffer{1, frames * UInt32(sizeof(float)), storage[c].data()};
  }
  AudioBufferList* list() { return reinterpret_cast<AudioBufferList*>(listMemory.data()); }

  std::vector<std::vector<float>> storage;
  std::vector<unsigned char> listMemory;
};

inline AudioTimeStamp timeAt(double sampleTime) {
  AudioTimeStamp ts{};
  ts.mSampleTime = sampleTime;
  ts.mFlags = kAudioTimeStampSampleTimeValid;
  return ts;
}

}  // namespace autest
