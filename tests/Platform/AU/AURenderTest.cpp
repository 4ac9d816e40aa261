// Rendering through the stand-in SDK: the effect pulls input element 0, scales it by its
// gain parameter (checked against the input computed here), honours bypass, refuses
// slices it cannot render, passes MIDI on split into status and channel, and takes
// input from another unit's output. The concurrent case sets parameters and bypass
// while another thread renders.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/Host.h"

using namespace autest;

namespace {

constexpr UInt32 kFrames = 256;

// An initialised stereo instance fed by feedInput.
struct StereoHost {
  explicit StereoHost(AudioComponent component) : host(component) {
    const auto f = AUMakeFloatFormat(48000.0, 2, 32, false);
    EXPECT_EQ(host.setFormat(kAudioUnitScope_Input, 0, f), noErr);
    EXPECT_EQ(host.setFormat(kAudioUnitScope_Output, 0, f), noErr);
    AURenderCallbackStruct cb{feedInput, nullptr};
    EXPECT_EQ(AudioUnitSetProperty(host.unit, kAudioUnitProperty_SetRenderCallback,
                                   kAudioUnitScope_Input, 0, &cb, sizeof cb),
              noErr);
    EXPECT_EQ(AudioUnitInitialize(host.unit), noErr);
  }
  OSStatus render(double sampleTime, OutputBuffers& out, UInt32 frames = kFrames) {
    AudioUnitRenderActionFlags flags = 0;
    const AudioTimeStamp ts = timeAt(sampleTime);
    return AudioUnitRender(host.unit, &flags, &ts, 0, frames, out.list());
  }
  Instance host;
};

// Largest difference between out and gain times the input at sampleTime.
float maxError(const OutputBuffers& out, double sampleTime, float gain, UInt32 frames = kFrames) {
  float worst = 0.0f;
  for (UInt32 c = 0; c < out.storage.size(); ++c)
    for (UInt32 i = 0; i < frames; ++i)
      worst = std::max(worst, std::fabs(out.storage[c][i] - gain * inputSample(c, sampleTime + i)));
  return worst;
}

}  // namespace

TEST(AURender, PullsInputAndAppliesGain) {
  StereoHost h(factoryComponent());
  const float gains[] = {1.0f, 0.5f, 0.0f};
  double t = 1000.0;
  for (float gain : gains) {
    ASSERT_EQ(AudioUnitSetParameter(h.host.unit, kGain, kAudioUnitScope_Global, 0, gain, 0), noErr);
    OutputBuffers out(2, kFrames);
    ASSERT_EQ(h.render(t, out), noErr);
    // One float multiply per sample: exact up to rounding of the product.
    EXPECT_LE(maxError(out, t, gain), 1e-7f) << gain;
    t += kFrames;
  }
}

TEST(AURender, BypassCopiesInputUnchanged) {
  StereoHost h(entryComponent());
  ASSERT_EQ(AudioUnitSetParameter(h.host.unit, kGain, kAudioUnitScope_Global, 0, 0.25f, 0), noErr);
  const UInt32 on = 1;
  ASSERT_EQ(AudioUnitSetProperty(h.host.unit, kAudioUnitProperty_BypassEffect,
                                 kAudioUnitScope_Global, 0, &on, sizeof on),
            noErr);
  const int callsBefore = unitOf(h.host.unit)->processCalls;
  OutputBuffers out(2, kFrames);
  ASSERT_EQ(h.render(64.0, out), noErr);
  EXPECT_EQ(maxError(out, 64.0, 1.0f), 0.0f);
  EXPECT_EQ(unitOf(h.host.unit)->processCalls, callsBefore);

  const UInt32 off = 0;
  ASSERT_EQ(AudioUnitSetProperty(h.host.unit, kAudioUnitProperty_BypassEffect,
                                 kAudioUnitScope_Global, 0, &off, sizeof off),
            noErr);
  ASSERT_EQ(h.render(64.0, out), noErr);
  EXPECT_LE(maxError(out, 64.0, 0.25f), 1e-7f);
}

TEST(AURender, NullHostBuffersGetTheUnitsOwn) {
  StereoHost h(factoryComponent());
  OutputBuffers out(2, kFrames);
  for (int b : {0, 1}) out.list()->mBuffers[b].mData = nullptr;
  ASSERT_EQ(h.render(0.0, out), noErr);
  for (UInt32 c = 0; c < 2; ++c) {
    const auto* data = static_cast<const float*>(out.list()->mBuffers[c].mData);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data[10], inputSample(c, 10.0));
  }
}

TEST(AURender, RefusedSlices) {
  struct Case {
    const char* what;
    bool initialise;
    bool connect;
    UInt32 frames;
    UInt32 buffers;
    OSStatus status;
  };
  const Case cases[] = {
      {"not initialised", false, true, kFrames, 2, kAudioUnitErr_Uninitialized},
      {"no input", true, false, kFrames, 2, kAudioUnitErr_NoConnection},
      {"too many frames", true, true, kAUDefaultMaxFramesPerSlice + 1, 2,
       kAudioUnitErr_TooManyFramesToProcess},
      {"buffer count not the format's", true, true, kFrames, 1, kAudio_ParamError},
      {"zero frames", true, true, 0, 2, noErr},
  };
  for (const Case& c : cases) {
    Instance host(factoryComponent());
    if (c.connect) {
      AURenderCallbackStruct cb{feedInput, nullptr};
      ASSERT_EQ(AudioUnitSetProperty(host.unit, kAudioUnitProperty_SetRenderCallback,
                                     kAudioUnitScope_Input, 0, &cb, sizeof cb),
                noErr);
    }
    if (c.initialise) {
      ASSERT_EQ(AudioUnitInitialize(host.unit), noErr);
    }
    OutputBuffers out(c.buffers, c.frames > kFrames ? c.frames : kFrames);
    AudioUnitRenderActionFlags flags = 0;
    const AudioTimeStamp ts = timeAt(0.0);
    EXPECT_EQ(AudioUnitRender(host.unit, &flags, &ts, 0, c.frames, out.list()), c.status) << c.what;
  }
  // A host buffer smaller than the slice.
  StereoHost h(factoryComponent());
  OutputBuffers small(2, kFrames / 2);
  EXPECT_EQ(h.render(0.0, small), kAudio_ParamError);
}

TEST(AURender, InputFromAnotherUnitsOutput) {
  StereoHost source(factoryComponent());
  ASSERT_EQ(AudioUnitSetParameter(source.host.unit, kGain, kAudioUnitScope_Global, 0, 0.5f, 0),
            noErr);
  Instance sink(entryComponent());
  const auto f = AUMakeFloatFormat(48000.0, 2, 32, false);
  ASSERT_EQ(sink.setFormat(kAudioUnitScope_Input, 0, f), noErr);
  ASSERT_EQ(sink.setFormat(kAudioUnitScope_Output, 0, f), noErr);
  AudioUnitConnection c{source.host.unit, 0, 0};
  ASSERT_EQ(AudioUnitSetProperty(sink.unit, kAudioUnitProperty_MakeConnection,
                                 kAudioUnitScope_Input, 0, &c, sizeof c),
            noErr);
  ASSERT_EQ(AudioUnitInitialize(sink.unit), noErr);
  ASSERT_EQ(AudioUnitSetParameter(sink.unit, kGain, kAudioUnitScope_Global, 0, 0.5f, 0), noErr);
  OutputBuffers out(2, kFrames);
  AudioUnitRenderActionFlags flags = 0;
  const AudioTimeStamp ts = timeAt(300.0);
  ASSERT_EQ(AudioUnitRender(sink.unit, &flags, &ts, 0, kFrames, out.list()), noErr);
  EXPECT_LE(maxError(out, 300.0, 0.25f), 1e-7f);
}

TEST(AURender, MidiEventsSplitIntoStatusAndChannel) {
  Instance host(factoryComponent());
  struct Case {
    UInt32 status, data1, data2, frame;
    bool delivered;
    MidiRecord expected;
  };
  const Case cases[] = {
      {0x93, 60, 100, 17, true, {0x90, 3, 60, 100, 17}},
      {0xBF, 7, 127, 0, true, {0xB0, 15, 7, 127, 0}},
      {0xF8, 0, 0, 0, false, {}},  // system message
      {0x40, 1, 2, 0, false, {}},  // no status bit
  };
  size_t expectedCount = 0;
  for (const Case& c : cases) {
    ASSERT_EQ(MusicDeviceMIDIEvent(host.unit, c.status, c.data1, c.data2, c.frame), noErr);
    const auto& midi = unitOf(host.unit)->midi;
    if (!c.delivered) {
      EXPECT_EQ(midi.size(), expectedCount);
      continue;
    }
    ASSERT_EQ(midi.size(), ++expectedCount);
    const MidiRecord& r = midi.back();
    EXPECT_EQ(r.status, c.expected.status);
    EXPECT_EQ(r.channel, c.expected.channel);
    EXPECT_EQ(r.data1, c.expected.data1);
    EXPECT_EQ(r.data2, c.expected.data2);
    EXPECT_EQ(r.frame, c.expected.frame);
  }
}

TEST(AURenderConcurrency, ParametersAndBypassWhileRendering) {
  StereoHost h(factoryComponent());
  std::atomic<bool> stop{false};
  std::thread renderer([&] {
    OutputBuffers out(2, kFrames);
    double t = 0.0;
    for (int i = 0; i < 2000 && !stop.load(); ++i, t += kFrames) EXPECT_EQ(h.render(t, out), noErr);
  });
  for (int i = 0; i < 2000; ++i) {
    AudioUnitSetParameter(h.host.unit, kGain, kAudioUnitScope_Global, 0, (i % 10) * 0.1f, 0);
    const UInt32 on = i & 1;
    AudioUnitSetProperty(h.host.unit, kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0,
                         &on, sizeof on);
  }
  stop = true;
  renderer.join();
}

TEST(AURender, InputSourceThatReshapesTheBufferListIsRefused) {
  struct Case {
    const char* what;
    void (*reshape)(AudioBufferList*);
  };
  const Case cases[] = {
      {"more buffers", [](AudioBufferList* io) { io->mNumberBuffers = 40; }},
      {"null data", [](AudioBufferList* io) { io->mBuffers[1].mData = nullptr; }},
  };
  for (const Case& c : cases) {
    Instance host(factoryComponent());
    static void (*reshape)(AudioBufferList*);
    reshape = c.reshape;
    AURenderCallbackStruct cb{[](void*, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32,
                                 UInt32, AudioBufferList* io) -> OSStatus {
                                reshape(io);
                                return noErr;
                              },
                              nullptr};
    ASSERT_EQ(AudioUnitSetProperty(host.unit, kAudioUnitProperty_SetRenderCallback,
                                   kAudioUnitScope_Input, 0, &cb, sizeof cb),
              noErr);
    ASSERT_EQ(AudioUnitInitialize(host.unit), noErr);
    OutputBuffers out(2, kFrames);
    AudioUnitRenderActionFlags flags = 0;
    const AudioTimeStamp ts = timeAt(0.0);
    EXPECT_EQ(AudioUnitRender(host.unit, &flags, &ts, 0, kFrames, out.list()), kAudio_ParamError)
        << c.what;
    EXPECT_EQ(unitOf(host.unit)->processCalls, 0) << c.what;
  }
}
