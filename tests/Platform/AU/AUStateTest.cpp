// Class-info state, presets, host notifications and channel layouts of the stand-in
// SDK: the state round trip through CF dictionaries, every malformed state refused with
// nothing applied, parameter events recorded for the host, property listeners, and
// element channel layouts kept within the element's capacity.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "CFData.h"
#include "CFNumber.h"
#include "support/Host.h"

using namespace autest;

namespace {

CFStringRef str(const char* text) {
  return CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8);
}

CFPropertyListRef saveState(AudioUnit unit) {
  CFPropertyListRef state = nullptr;
  UInt32 size = sizeof state;
  EXPECT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0,
                                 &state, &size),
            noErr);
  return state;
}

OSStatus restoreState(AudioUnit unit, CFPropertyListRef state) {
  return AudioUnitSetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state,
                              sizeof state);
}

float param(AudioUnit unit, AudioUnitParameterID id) {
  AudioUnitParameterValue v = -1.0f;
  EXPECT_EQ(AudioUnitGetParameter(unit, id, kAudioUnitScope_Global, 0, &v), noErr);
  return v;
}

SInt32 numberAt(CFDictionaryRef dict, const char* key) {
  CFStringRef k = str(key);
  SInt32 v = -1;
  CFNumberGetValue(static_cast<CFNumberRef>(CFDictionaryGetValue(dict, k)), kCFNumberSInt32Type,
                   &v);
  CFRelease(k);
  return v;
}

// A copy of state with key set to value (null removes it).
CFMutableDictionaryRef withValue(CFPropertyListRef state, const char* key, CFTypeRef value) {
  CFDictionaryRef src = static_cast<CFDictionaryRef>(state);
  CFMutableDictionaryRef copy = CFDictionaryCreateMutable(
      nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  for (const char* k : {"version", "type", "subtype", "manufacturer", "name", "data"}) {
    CFStringRef ks = str(k);
    if (const void* v = CFDictionaryGetValue(src, ks)) CFDictionarySetValue(copy, ks, v);
    CFRelease(ks);
  }
  CFStringRef ks = str(key);
  if (value)
    CFDictionarySetValue(copy, ks, value);
  else
    CFDictionaryRemoveValue(copy, ks);
  CFRelease(ks);
  return copy;
}

CFTypeRef number(SInt32 v) {
  return CFNumberCreate(nullptr, kCFNumberSInt32Type, &v);
}

CFTypeRef data(std::vector<UInt8> bytes) {
  return CFDataCreate(nullptr, bytes.data(), static_cast<CFIndex>(bytes.size()));
}

}  // namespace

TEST(AUClassInfo, RoundTripThroughDictionary) {
  Instance host(factoryComponent());
  ASSERT_EQ(AudioUnitSetParameter(host.unit, 0, kAudioUnitScope_Global, 0, 0.375f, 0), noErr);
  ASSERT_EQ(AudioUnitSetParameter(host.unit, 1, kAudioUnitScope_Global, 0, -2.5f, 0), noErr);
  CFPropertyListRef state = saveState(host.unit);
  ASSERT_NE(state, nullptr);
  ASSERT_EQ(CFGetTypeID(state), CFDictionaryGetTypeID());
  CFDictionaryRef dict = static_cast<CFDictionaryRef>(state);
  const AudioComponentDescription desc = testDescription(0x74737466);
  EXPECT_EQ(numberAt(dict, "version"), 0);
  EXPECT_EQ(static_cast<UInt32>(numberAt(dict, "type")), desc.componentType);
  EXPECT_EQ(static_cast<UInt32>(numberAt(dict, "subtype")), desc.componentSubType);
  EXPECT_EQ(static_cast<UInt32>(numberAt(dict, "manufacturer")), desc.componentManufacturer);

  // Into a fresh instance of the same component.
  Instance other(factoryComponent());
  ASSERT_EQ(restoreState(other.unit, state), noErr);
  EXPECT_EQ(param(other.unit, 0), 0.375f);
  EXPECT_EQ(param(other.unit, 1), -2.5f);

  // The same state is refused by another component, which keeps its values.
  Instance foreign(entryComponent());
  EXPECT_EQ(restoreState(foreign.unit, state), kAudioUnitErr_InvalidPropertyValue);
  EXPECT_EQ(param(foreign.unit, 0), 1.0f);
  CFRelease(state);
}

TEST(AUClassInfo, MalformedStateRefusedWithNothingApplied) {
  Instance host(factoryComponent());
  ASSERT_EQ(AudioUnitSetParameter(host.unit, 0, kAudioUnitScope_Global, 0, 0.5f, 0), noErr);
  CFPropertyListRef good = saveState(host.unit);
  ASSERT_EQ(AudioUnitSetParameter(host.unit, 0, kAudioUnitScope_Global, 0, 0.75f, 0), noErr);

  const float nan = std::nanf("");
  UInt32 nanBits;
  std::memcpy(&nanBits, &nan, 4);
  struct Case {
    const char* what;
    const char* key;
    CFTypeRef value;  // owned here
  };
  const Case cases[] = {
      {"version 1", "version", number(1)},
      {"version missing", "version", nullptr},
      {"subtype of another unit", "subtype", number(0x74737465)},
      {"type as text", "type", str("aufx")},
      {"name not text", "name", number(3)},
      {"data not bytes", "data", str("data")},
      {"data cut short", "data", data({0, 0, 0, 0, 0, 0, 0x40})},
      // One good record (gain 0.25), then an id past the last parameter.
      {"unknown parameter id", "data",
       data({0, 0, 0, 0, 0, 0, 0x80, 0x3E, 2, 0, 0, 0, 0, 0, 0, 0})},
      {"value not finite", "data",
       data({0, 0, 0, 0, UInt8(nanBits), UInt8(nanBits >> 8), UInt8(nanBits >> 16),
             UInt8(nanBits >> 24)})},
  };
  for (const Case& c : cases) {
    CFMutableDictionaryRef bad = withValue(good, c.key, c.value);
    EXPECT_EQ(restoreState(host.unit, bad), kAudioUnitErr_InvalidPropertyValue) << c.what;
    EXPECT_EQ(param(host.unit, 0), 0.75f) << c.what;
    CFRelease(bad);
    CFRelease(c.value);
  }
  CFStringRef notADictionary = str("state");
  EXPECT_EQ(restoreState(host.unit, notADictionary), kAudioUnitErr_InvalidPropertyValue);
  EXPECT_EQ(restoreState(host.unit, nullptr), kAudioUnitErr_InvalidPropertyValue);
  CFRelease(notADictionary);

  EXPECT_EQ(restoreState(host.unit, good), noErr);
  EXPECT_EQ(param(host.unit, 0), 0.5f);
  CFRelease(good);
}

TEST(AUClassInfo, PresetNameTravelsWithState) {
  Instance host(factoryComponent());
  AUPreset preset{-1, str("Punchy")};
  ASSERT_EQ(AudioUnitSetProperty(host.unit, kAudioUnitProperty_PresentPreset,
                                 kAudioUnitScope_Global, 0, &preset, sizeof preset),
            noErr);
  CFRelease(preset.presetName);
  CFPropertyListRef state = saveState(host.unit);

  Instance other(factoryComponent());
  ASSERT_EQ(restoreState(other.unit, state), noErr);
  AUPreset current{};
  UInt32 size = sizeof current;
  ASSERT_EQ(AudioUnitGetProperty(other.unit, kAudioUnitProperty_PresentPreset,
                                 kAudioUnitScope_Global, 0, &current, &size),
            noErr);
  char name[32] = {};
  ASSERT_TRUE(CFStringGetCString(current.presetName, name, sizeof name, kCFStringEncodingUTF8));
  EXPECT_STREQ(name, "Punchy");
  EXPECT_EQ(current.presetNumber, -1);
  CFRelease(current.presetName);
  CFRelease(state);

  // No factory presets in this unit.
  AUPreset factory{0, nullptr};
  EXPECT_EQ(AudioUnitSetProperty(other.unit, kAudioUnitProperty_PresentPreset,
                                 kAudioUnitScope_Global, 0, &factory, sizeof factory),
            kAudioUnitErr_InvalidProperty);
}

TEST(AUEvents, ParameterChangesRecordedForTheHost) {
  Instance host(entryComponent());
  AUEventListenerClearRecorded();
  ASSERT_EQ(AudioUnitSetParameter(host.unit, 1, kAudioUnitScope_Global, 0, 0.5f, 0), noErr);
  ASSERT_EQ(AudioUnitSetParameter(host.unit, 0, kAudioUnitScope_Global, 0, 0.25f, 0), noErr);
  EXPECT_EQ(AudioUnitSetParameter(host.unit, 5, kAudioUnitScope_Global, 0, 0.25f, 0),
            kAudioUnitErr_InvalidParameter);
  ASSERT_EQ(AUEventListenerRecordedCount(), 2u);
  const AudioUnitParameterID expectedIds[] = {1, 0};
  for (size_t i = 0; i < 2; ++i) {
    AUEventListenerRecord r{};
    ASSERT_TRUE(AUEventListenerRecordedAt(i, &r));
    EXPECT_EQ(r.event.mEventType, kAudioUnitEvent_ParameterValueChange);
    EXPECT_EQ(r.event.mArgument.mParameter.mAudioUnit, host.unit);
    EXPECT_EQ(r.event.mArgument.mParameter.mParameterID, expectedIds[i]);
    EXPECT_EQ(r.event.mArgument.mParameter.mScope, kAudioUnitScope_Global);
  }
  AUEventListenerRecord none{};
  EXPECT_FALSE(AUEventListenerRecordedAt(2, &none));
  AUEventListenerClearRecorded();
  EXPECT_EQ(AUEventListenerRecordedCount(), 0u);
  EXPECT_EQ(AUEventListenerNotify(nullptr, nullptr, nullptr), kAudio_ParamError);
}

TEST(AUEvents, PropertyListenersHearContextNameAndBypass) {
  Instance host(factoryComponent());
  struct Heard {
    std::vector<AudioUnitPropertyID> ids;
    AudioUnit unit = nullptr;
  } heard;
  auto listener = [](void* refCon, AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope,
                     AudioUnitElement) {
    auto* h = static_cast<Heard*>(refCon);
    h->ids.push_back(id);
    h->unit = unit;
  };
  ASSERT_EQ(
      AudioUnitAddPropertyListener(host.unit, kAudioUnitProperty_ContextName, listener, &heard),
      noErr);
  ASSERT_EQ(
      AudioUnitAddPropertyListener(host.unit, kAudioUnitProperty_BypassEffect, listener, &heard),
      noErr);

  CFStringRef name = str("Drums 2");
  ASSERT_EQ(AudioUnitSetProperty(host.unit, kAudioUnitProperty_ContextName, kAudioUnitScope_Global,
                                 0, &name, sizeof name),
            noErr);
  CFRelease(name);  // the unit keeps its own reference
  const UInt32 on = 1;
  ASSERT_EQ(AudioUnitSetProperty(host.unit, kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global,
                                 0, &on, sizeof on),
            noErr);
  ASSERT_EQ(AudioUnitSetProperty(host.unit, kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global,
                                 0, &on, sizeof on),
            noErr);  // unchanged: not heard again
  EXPECT_EQ(heard.ids, (std::vector<AudioUnitPropertyID>{kAudioUnitProperty_ContextName,
                                                         kAudioUnitProperty_BypassEffect}));
  EXPECT_EQ(heard.unit, host.unit);

  CFStringRef got = nullptr;
  UInt32 size = sizeof got;
  ASSERT_EQ(AudioUnitGetProperty(host.unit, kAudioUnitProperty_ContextName, kAudioUnitScope_Global,
                                 0, &got, &size),
            noErr);
  char text[16] = {};
  ASSERT_TRUE(CFStringGetCString(got, text, sizeof text, kCFStringEncodingUTF8));
  EXPECT_STREQ(text, "Drums 2");
  CFRelease(got);

  ASSERT_EQ(AudioUnitRemovePropertyListenerWithUserData(host.unit, kAudioUnitProperty_BypassEffect,
                                                        listener, &heard),
            noErr);
  const UInt32 off = 0;
  AudioUnitSetProperty(host.unit, kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &off,
                       sizeof off);
  EXPECT_EQ(heard.ids.size(), 2u);
}

TEST(AUChannelLayout, ElementKeepsLayoutsWithinCapacity) {
  Instance host(factoryComponent());
  AudioChannelLayoutTag tags[4] = {};
  UInt32 size = sizeof tags;
  ASSERT_EQ(AudioUnitGetProperty(host.unit, kAudioUnitProperty_SupportedChannelLayoutTags,
                                 kAudioUnitScope_Input, 0, tags, &size),
            noErr);
  ASSERT_EQ(size, 2 * sizeof(AudioChannelLayoutTag));
  EXPECT_EQ(tags[1], kAudioChannelLayoutTag_Stereo);
  // Outputs use the plain element: no layouts.
  EXPECT_EQ(AudioUnitGetProperty(host.unit, kAudioUnitProperty_SupportedChannelLayoutTags,
                                 kAudioUnitScope_Output, 0, tags, &size),
            kAudioUnitErr_InvalidProperty);

  auto layoutSize = [&] {
    UInt32 n = 99;
    EXPECT_EQ(AudioUnitGetPropertyInfo(host.unit, kAudioUnitProperty_AudioChannelLayout,
                                       kAudioUnitScope_Input, 0, &n, nullptr),
              noErr);
    return n;
  };
  EXPECT_EQ(layoutSize(), 0u);

  AudioChannelLayout stereo{kAudioChannelLayoutTag_Stereo, 0, 0, {}};
  ASSERT_EQ(AudioUnitSetProperty(host.unit, kAudioUnitProperty_AudioChannelLayout,
                                 kAudioUnitScope_Input, 0, &stereo, AUChannelLayoutSize(0)),
            noErr);
  EXPECT_EQ(layoutSize(), AUChannelLayoutSize(0));

  // Wider than the element: refused, the stored layout stays.
  AudioChannelLayout surround{kAudioChannelLayoutTag_MPEG_5_1_A, 0, 0, {}};
  EXPECT_EQ(AudioUnitSetProperty(host.unit, kAudioUnitProperty_AudioChannelLayout,
                                 kAudioUnitScope_Input, 0, &surround, AUChannelLayoutSize(0)),
            kAudioUnitErr_FormatNotSupported);
  AudioChannelLayout got{};
  size = sizeof got;
  ASSERT_EQ(AudioUnitGetProperty(host.unit, kAudioUnitProperty_AudioChannelLayout,
                                 kAudioUnitScope_Input, 0, &got, &size),
            noErr);
  EXPECT_EQ(got.mChannelLayoutTag, kAudioChannelLayoutTag_Stereo);

  // Descriptions: the head says two, the bytes hold one.
  std::vector<unsigned char> bytes(AUChannelLayoutSize(2));
  auto* described = reinterpret_cast<AudioChannelLayout*>(bytes.data());
  described->mNumberChannelDescriptions = 2;
  described->mChannelDescriptions[0].mChannelLabel = kAudioChannelLabel_LeftSurround;
  described->mChannelDescriptions[1].mChannelLabel = 99;
  EXPECT_EQ(
      AudioUnitSetProperty(host.unit, kAudioUnitProperty_AudioChannelLayout, kAudioUnitScope_Input,
                           0, bytes.data(), static_cast<UInt32>(AUChannelLayoutSize(1))),
      kAudioUnitErr_InvalidPropertyValue);
  EXPECT_EQ(AudioUnitSetProperty(host.unit, kAudioUnitProperty_AudioChannelLayout,
                                 kAudioUnitScope_Input, 0, bytes.data(), 11),
            kAudioUnitErr_InvalidPropertyValue);
  ASSERT_EQ(
      AudioUnitSetProperty(host.unit, kAudioUnitProperty_AudioChannelLayout, kAudioUnitScope_Input,
                           0, bytes.data(), static_cast<UInt32>(bytes.size())),
      noErr);
  EXPECT_EQ(layoutSize(), AUChannelLayoutSize(2));

  // Null data removes it.
  ASSERT_EQ(AudioUnitSetProperty(host.unit, kAudioUnitProperty_AudioChannelLayout,
                                 kAudioUnitScope_Input, 0, nullptr, 0),
            noErr);
  EXPECT_EQ(layoutSize(), 0u);
}

TEST(AUChannelLayout, ChannelCountsOfLayouts) {
  struct Case {
    AudioChannelLayoutTag tag;
    AudioChannelBitmap bitmap;
    UInt32 descriptions;
    UInt32 channels;
  };
  const Case cases[] = {
      {kAudioChannelLayoutTag_Mono, 0, 0, 1},
      {kAudioChannelLayoutTag_Stereo, 0, 0, 2},
      {kAudioChannelLayoutTag_Quadraphonic, 0, 0, 4},
      {kAudioChannelLayoutTag_MPEG_5_1_A, 0, 0, 6},
      {kAudioChannelLayoutTag_UseChannelDescriptions, 0, 3, 3},
      {kAudioChannelLayoutTag_UseChannelDescriptions, 0, 0, 0},
      {kAudioChannelLayoutTag_UseChannelBitmap, 0b1011, 0, 3},
      {kAudioChannelLayoutTag_DiscreteInOrder | 5, 0, 0, 5},
  };
  for (const Case& c : cases) {
    AudioChannelLayout layout{c.tag, c.bitmap, c.descriptions, {}};
    EXPECT_EQ(AUChannelLayoutNumberChannels(layout), c.channels) << std::hex << c.tag;
  }
}
