// The stand-in SDK's dispatch, through the host calls on a small test effect opened
// both through its plug-in factory and through its component entry point: stream
// formats, property buffer sizes, parameters, element and scope checks, components.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>

#include "support/Host.h"

using namespace autest;

namespace {

class Dispatch : public ::testing::TestWithParam<bool> {
protected:
  AudioComponent component() const { return GetParam() ? entryComponent() : factoryComponent(); }
};

const AudioStreamBasicDescription kStereo = AUMakeFloatFormat(48000.0, 2, 32, false);

}  // namespace

TEST_P(Dispatch, StreamFormatsSetAndRefused) {
  auto badBytes = kStereo;
  badBytes.mBytesPerFrame = 8;  // says interleaved, flags say not
  auto notPcm = kStereo;
  notPcm.mFormatID = 0x696D6134;  // 'ima4'
  auto noRate = kStereo;
  noRate.mSampleRate = 0.0;
  auto nanRate = kStereo;
  nanRate.mSampleRate = std::nan("");
  struct Case {
    const char* what;
    AudioUnitScope scope;
    AudioUnitElement element;
    AudioStreamBasicDescription format;
    OSStatus status;
  };
  const Case cases[] = {
      {"stereo float32", kAudioUnitScope_Input, 0, kStereo, noErr},
      {"mono float64", kAudioUnitScope_Output, 0, AUMakeFloatFormat(96000.0, 1, 64, false), noErr},
      {"interleaved stereo", kAudioUnitScope_Input, 0, AUMakeFloatFormat(44100, 2, 32, true),
       noErr},
      {"3 channels, not in the table", kAudioUnitScope_Input, 0,
       AUMakeFloatFormat(48000.0, 3, 32, false), kAudioUnitErr_FormatNotSupported},
      {"65 channels", kAudioUnitScope_Output, 0, AUMakeFloatFormat(48000.0, 65, 32, false),
       kAudioUnitErr_FormatNotSupported},
      {"inconsistent sizes", kAudioUnitScope_Input, 0, badBytes, kAudioUnitErr_FormatNotSupported},
      {"not linear PCM", kAudioUnitScope_Input, 0, notPcm, kAudioUnitErr_FormatNotSupported},
      {"rate 0", kAudioUnitScope_Output, 0, noRate, kAudioUnitErr_FormatNotSupported},
      {"rate NaN", kAudioUnitScope_Output, 0, nanRate, kAudioUnitErr_FormatNotSupported},
      {"missing element", kAudioUnitScope_Input, 1, kStereo, kAudioUnitErr_InvalidElement},
      {"global scope", kAudioUnitScope_Global, 0, kStereo, kAudioUnitErr_InvalidScope},
      {"unknown scope", 7, 0, kStereo, kAudioUnitErr_InvalidScope},
  };
  for (const Case& c : cases) {
    Instance host(component());
    ASSERT_EQ(host.status, noErr);
    const AudioStreamBasicDescription before = host.format(c.scope, c.element);
    EXPECT_EQ(host.setFormat(c.scope, c.element, c.format), c.status) << c.what;
    const AudioStreamBasicDescription after = host.format(c.scope, c.element);
    const AudioStreamBasicDescription& expected = c.status == noErr ? c.format : before;
    EXPECT_EQ(std::memcmp(&after, &expected, sizeof after), 0) << c.what;
  }
}

TEST_P(Dispatch, FormatsLockedWhileInitialisedAndPairsChecked) {
  Instance host(component());
  // Mono in, stereo out is not a pairing of the table.
  ASSERT_EQ(host.setFormat(kAudioUnitScope_Input, 0, AUMakeFloatFormat(48000, 1, 32, false)),
            noErr);
  ASSERT_EQ(host.setFormat(kAudioUnitScope_Output, 0, kStereo), noErr);
  EXPECT_EQ(AudioUnitInitialize(host.unit), kAudioUnitErr_FormatNotSupported);
  ASSERT_EQ(host.setFormat(kAudioUnitScope_Input, 0, kStereo), noErr);
  ASSERT_EQ(AudioUnitInitialize(host.unit), noErr);

  Boolean writable = true;
  UInt32 size = 0;
  ASSERT_EQ(AudioUnitGetPropertyInfo(host.unit, kAudioUnitProperty_StreamFormat,
                                     kAudioUnitScope_Input, 0, &size, &writable),
            noErr);
  EXPECT_EQ(size, sizeof(AudioStreamBasicDescription));
  EXPECT_FALSE(writable);
  EXPECT_EQ(host.setFormat(kAudioUnitScope_Input, 0, AUMakeFloatFormat(48000, 1, 32, false)),
            kAudioUnitErr_PropertyNotWritable);
  EXPECT_EQ(host.format(kAudioUnitScope_Input, 0).mChannelsPerFrame, 2u);

  ASSERT_EQ(AudioUnitUninitialize(host.unit), noErr);
  EXPECT_EQ(host.setFormat(kAudioUnitScope_Input, 0, AUMakeFloatFormat(48000, 1, 32, false)),
            noErr);
}

TEST_P(Dispatch, PropertyBufferSizesCheckedAgainstInfo) {
  Instance host(component());
  AudioStreamBasicDescription f;
  std::memset(&f, 0xAB, sizeof f);
  const AudioStreamBasicDescription untouched = f;

  // Size query: null data gives the size.
  UInt32 size = 0;
  EXPECT_EQ(AudioUnitGetProperty(host.unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input,
                                 0, nullptr, &size),
            noErr);
  EXPECT_EQ(size, sizeof f);

  // One byte short: refused, nothing written.
  size = sizeof f - 1;
  EXPECT_EQ(AudioUnitGetProperty(host.unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input,
                                 0, &f, &size),
            kAudioUnitErr_InvalidPropertyValue);
  EXPECT_EQ(std::memcmp(&f, &untouched, sizeof f), 0);
  EXPECT_EQ(AudioUnitGetProperty(host.unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input,
                                 0, &f, nullptr),
            kAudio_ParamError);

  struct SetCase {
    const char* what;
    AudioUnitPropertyID id;
    UInt32 size;
    OSStatus status;
  };
  const UInt32 frames = 512;
  const SetCase sets[] = {
      {"format too short", kAudioUnitProperty_StreamFormat, sizeof(f) - 4,
       kAudioUnitErr_InvalidPropertyValue},
      {"slice size too short", kAudioUnitProperty_MaximumFramesPerSlice, 2,
       kAudioUnitErr_InvalidPropertyValue},
      {"slice size", kAudioUnitProperty_MaximumFramesPerSlice, 4, noErr},
      {"read-only latency", kAudioUnitProperty_Latency, 8, kAudioUnitErr_PropertyNotWritable},
      {"unknown property", 4000, 4, kAudioUnitErr_InvalidProperty},
  };
  unsigned char bytes[64] = {};
  std::memcpy(bytes, &frames, sizeof frames);
  for (const SetCase& c : sets) {
    const AudioUnitScope scope =
        c.id == kAudioUnitProperty_StreamFormat ? kAudioUnitScope_Input : kAudioUnitScope_Global;
    EXPECT_EQ(AudioUnitSetProperty(host.unit, c.id, scope, 0, bytes, c.size), c.status) << c.what;
  }
  UInt32 got = 0;
  size = sizeof got;
  ASSERT_EQ(AudioUnitGetProperty(host.unit, kAudioUnitProperty_MaximumFramesPerSlice,
                                 kAudioUnitScope_Global, 0, &got, &size),
            noErr);
  EXPECT_EQ(got, frames);
}

TEST_P(Dispatch, ShortBufferLeavesQueuedMessage) {
  Instance host(component());
  TestEffect* unit = unitOf(host.unit);
  ASSERT_NE(unit, nullptr);
  unit->queue.push_back({1, 2, 3, 4, 5, 6});

  unsigned char buffer[6] = {};
  UInt32 size = 5;  // element says 6, the buffer holds 5
  EXPECT_EQ(
      AudioUnitGetProperty(host.unit, kQueueProperty, kAudioUnitScope_Global, 6, buffer, &size),
      kAudioUnitErr_InvalidPropertyValue);
  ASSERT_EQ(unit->queue.size(), 1u);

  size = 6;
  ASSERT_EQ(
      AudioUnitGetProperty(host.unit, kQueueProperty, kAudioUnitScope_Global, 6, buffer, &size),
      noErr);
  EXPECT_EQ(size, 6u);
  EXPECT_EQ(buffer[5], 6);
  EXPECT_TRUE(unit->queue.empty());
}

TEST_P(Dispatch, ParametersAndTheirIds) {
  Instance host(component());
  struct Case {
    AudioUnitParameterID id;
    AudioUnitScope scope;
    AudioUnitElement element;
    OSStatus status;
  };
  const Case cases[] = {
      {0, kAudioUnitScope_Global, 0, noErr},
      {kParamCount - 1, kAudioUnitScope_Global, 0, noErr},
      {kParamCount, kAudioUnitScope_Global, 0, kAudioUnitErr_InvalidParameter},
      {0xFFFFFFFF, kAudioUnitScope_Global, 0, kAudioUnitErr_InvalidParameter},
      {0, kAudioUnitScope_Global, 1, kAudioUnitErr_InvalidElement},
      {0, 9, 0, kAudioUnitErr_InvalidScope},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AudioUnitSetParameter(host.unit, c.id, c.scope, c.element, 0.25f, 0), c.status)
        << c.id;
    AudioUnitParameterValue v = -1.0f;
    EXPECT_EQ(AudioUnitGetParameter(host.unit, c.id, c.scope, c.element, &v), c.status) << c.id;
    if (c.status == noErr) {
      EXPECT_EQ(v, 0.25f);
    }
  }

  AudioUnitParameterID ids[kParamCount] = {7, 7};
  UInt32 size = sizeof ids;
  ASSERT_EQ(AudioUnitGetProperty(host.unit, kAudioUnitProperty_ParameterList,
                                 kAudioUnitScope_Global, 0, ids, &size),
            noErr);
  EXPECT_EQ(size, sizeof ids);
  EXPECT_EQ(ids[0], 0u);
  EXPECT_EQ(ids[1], 1u);

  AudioUnitParameterInfo info{};
  size = sizeof info;
  EXPECT_EQ(AudioUnitGetProperty(host.unit, kAudioUnitProperty_ParameterInfo,
                                 kAudioUnitScope_Global, kGain, &info, &size),
            noErr);
  EXPECT_EQ(info.defaultValue, 1.0f);
  EXPECT_EQ(AudioUnitGetProperty(host.unit, kAudioUnitProperty_ParameterInfo,
                                 kAudioUnitScope_Global, kParamCount, &info, &size),
            kAudioUnitErr_InvalidParameter);
}

TEST_P(Dispatch, ChannelTableAndElementCounts) {
  Instance host(component());
  AUChannelInfo table[2] = {};
  UInt32 size = sizeof table;
  ASSERT_EQ(AudioUnitGetProperty(host.unit, kAudioUnitProperty_SupportedNumChannels,
                                 kAudioUnitScope_Global, 0, table, &size),
            noErr);
  EXPECT_EQ(table[0].inChannels, 1);
  EXPECT_EQ(table[1].outChannels, 2);

  for (AudioUnitScope scope :
       {kAudioUnitScope_Global, kAudioUnitScope_Input, kAudioUnitScope_Output}) {
    UInt32 count = 0;
    size = sizeof count;
    ASSERT_EQ(
        AudioUnitGetProperty(host.unit, kAudioUnitProperty_ElementCount, scope, 0, &count, &size),
        noErr);
    EXPECT_EQ(count, 1u) << scope;
  }
}

TEST_P(Dispatch, VersionAndUnknownSelectors) {
  Instance host(component());
  AudioComponentDescription desc{};
  ASSERT_EQ(AudioComponentGetDescription(AudioComponentInstanceGetComponent(host.unit), &desc),
            noErr);
  EXPECT_EQ(desc.componentType, kAudioUnitType_Effect);
  EXPECT_EQ(unitOf(host.unit)->Version(), 0x010F00u);
  EXPECT_EQ(AudioUnitReset(host.unit, kAudioUnitScope_Global, 0), noErr);
  EXPECT_EQ(AudioUnitGetProperty(nullptr, 0, 0, 0, nullptr, nullptr), kAudio_ParamError);
}

INSTANTIATE_TEST_SUITE_P(BothWaysIn, Dispatch, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "EntryPoint" : "Factory"; });

TEST(Components, FindByDescriptionWithWildcards) {
  const AudioComponent f = factoryComponent();
  const AudioComponent e = entryComponent();
  AudioComponentDescription wanted = testDescription(0x74737465);
  EXPECT_EQ(AudioComponentFindNext(nullptr, &wanted), e);
  wanted.componentSubType = 0;  // any subtype of this maker
  std::vector<AudioComponent> found;
  for (AudioComponent c = AudioComponentFindNext(nullptr, &wanted); c;
       c = AudioComponentFindNext(c, &wanted))
    found.push_back(c);
  EXPECT_NE(std::find(found.begin(), found.end(), f), found.end());
  EXPECT_NE(std::find(found.begin(), found.end(), e), found.end());
  wanted.componentManufacturer = 0x6E6F6E65;  // 'none'
  EXPECT_EQ(AudioComponentFindNext(nullptr, &wanted), nullptr);
}

TEST(Components, EntryPointAnswersVersionAndCanDo) {
  Instance host(entryComponent());
  AUBase* unit = unitOf(host.unit);
  ComponentParameters p{};
  p.what = kComponentVersionSelect;
  EXPECT_EQ(AUComponentEntryDispatch(&p, unit), 0x010F00);
  p.what = kComponentCanDoSelect;
  p.paramSize = sizeof(uintptr_t);
  p.params[0] = kAudioUnitRenderSelect;
  EXPECT_EQ(AUComponentEntryDispatch(&p, unit), 1);
  p.params[0] = 77;
  EXPECT_EQ(AUComponentEntryDispatch(&p, unit), 0);
  // A call that carries fewer arguments than its selector needs is refused.
  p = ComponentParameters{};
  p.what = kAudioUnitGetPropertySelect;
  p.paramSize = 2 * sizeof(uintptr_t);
  EXPECT_EQ(AUComponentEntryDispatch(&p, unit), kAudio_ParamError);
}

TEST(AUStatus, ThrownThingsBecomeStatuses) {
  struct Case {
    const char* what;
    std::function<OSStatus()> body;
    OSStatus status;
  };
  const Case cases[] = {
      {"returned", [] { return OSStatus(-43); }, kAudio_FileNotFoundError},
      {"SDK exception", []() -> OSStatus { throw AUException(kAudioUnitErr_InvalidElement); },
       kAudioUnitErr_InvalidElement},
      {"allocation failure", []() -> OSStatus { throw std::bad_alloc(); }, kAudio_MemFullError},
      {"int", []() -> OSStatus { throw int(-10868); }, kAudioUnitErr_FormatNotSupported},
      {"short", []() -> OSStatus { throw short(-50); }, kAudio_ParamError},
      {"anything else", []() -> OSStatus { throw std::runtime_error("x"); }, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(AUCatchStatus(c.body), c.status) << c.what;
}

TEST(AUStatus, NumbersTheUnitsRelyOn) {
  EXPECT_EQ(kAudioUnitParameterFlag_IsWritable | kAudioUnitParameterFlag_IsReadable |
                kAudioUnitParameterFlag_HasCFNameString |
                kAudioUnitParameterFlag_ValuesHaveStrings | kAudioUnitParameterFlag_CFNameRelease,
            0xC8200010u);
  EXPECT_EQ(kAudioUnitParameterUnit_CustomUnit, 26u);
  EXPECT_EQ(kAudioChannelLayoutTag_Stereo, (101u << 16) | 2);
  // The records whose sizes the properties report.
  EXPECT_EQ(sizeof(AudioUnitCocoaViewInfo), 16u);
  EXPECT_EQ(sizeof(AudioUnitParameterStringFromValue), 24u);
  EXPECT_EQ(sizeof(AudioUnitParameterValueFromString), 24u);
  EXPECT_EQ(AUChannelLayoutSize(3), 12u + 20u * 3);
}

TEST(AUElements, SecondInputCreatedThroughTheUnit) {
  Instance host(factoryComponent());
  TestEffect* unit = unitOf(host.unit);
  ASSERT_EQ(AudioUnitInitialize(host.unit), noErr);
  unit->SetNumberOfElements(kAudioUnitScope_Input, 2);
  UInt32 count = 0;
  UInt32 size = sizeof count;
  ASSERT_EQ(AudioUnitGetProperty(host.unit, kAudioUnitProperty_ElementCount, kAudioUnitScope_Input,
                                 0, &count, &size),
            noErr);
  EXPECT_EQ(count, 2u);
  AUInputElement* sidechain = unit->GetInput(1);
  ASSERT_NE(dynamic_cast<LayoutElement*>(sidechain), nullptr);
  EXPECT_FALSE(sidechain->IsActive());
  AudioUnitRenderActionFlags flags = 0;
  EXPECT_EQ(sidechain->PullInput(flags, timeAt(0), 1, 64), kAudioUnitErr_NoConnection);
  AURenderCallbackStruct cb{feedInput, nullptr};
  ASSERT_EQ(AudioUnitSetProperty(host.unit, kAudioUnitProperty_SetRenderCallback,
                                 kAudioUnitScope_Input, 1, &cb, sizeof cb),
            noErr);
  // Buffers for the new element were made when it was added to an initialised unit.
  ASSERT_EQ(sidechain->PullInput(flags, timeAt(0), 1, 64), noErr);
  ASSERT_TRUE(sidechain->IsBufferListPrepared());
  EXPECT_EQ(static_cast<const float*>(sidechain->GetBufferList()->mBuffers[1].mData)[5],
            inputSample(1, 5.0));
  EXPECT_THROW(unit->SetNumberOfElements(kAudioUnitScope_Global, 2), AUException);
}
