// The plug-in as a host sees it: the component library loaded with dlopen, its factory
// registered, and one instance driven only through the AudioUnit calls: formats, render,
// parameters, presets, state, the standard properties it answers and the editors'
// custom properties.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "AudioComponent.h"
#include "CFArray.h"
#include "CFData.h"
#include "CFDictionary.h"
#include "CFString.h"
#include "CMemoryReader.h"
#include "CParamMessage.h"
#include "CParamMessageCatalogue.h"

namespace {

constexpr double kRate = 48000.0;
constexpr UInt32 kSlice = 512;

void* component() {
  static void* handle = dlopen(ZUN_COMPONENT_PATH, RTLD_NOW | RTLD_LOCAL);
  return handle;
}

AudioComponent registered() {
  static AudioComponent c = [] {
    auto factory = reinterpret_cast<AudioComponentFactoryFunction>(
        dlsym(component(), "CAudioWrapperAUFactory"));
    if (!factory) return AudioComponent(nullptr);
    AudioComponentDescription desc{kAudioUnitType_Effect, 0x53677764 /* 'Sgwd' */,
                                   0x54626D6B /* 'Tbmk' */, 0, 0};
    return AudioComponentRegister(&desc, nullptr, 0x010F00, factory);
  }();
  return c;
}

AudioStreamBasicDescription floatFormat(UInt32 channels) {
  AudioStreamBasicDescription f{};
  f.mSampleRate = kRate;
  f.mFormatID = kAudioFormatLinearPCM;
  f.mFormatFlags =
      kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved;
  f.mBytesPerPacket = 4;
  f.mFramesPerPacket = 1;
  f.mBytesPerFrame = 4;
  f.mChannelsPerFrame = channels;
  f.mBitsPerChannel = 32;
  return f;
}

// A drum loop at 120 bpm: a kick (falling sine, decaying) on every beat and a noise snare
// on beats 2 and 4; left and right differ slightly.
float drum(UInt32 channel, double frame) {
  const double beat = kRate / 2.0;
  const double t = std::fmod(frame, beat) / kRate;
  const int beatIndex = int(frame / beat) % 4;
  double v = std::sin(2 * M_PI * (50.0 * t + 40.0 * (1 - std::exp(-t * 30)) / 30.0)) *
             std::exp(-t * 8.0) * 0.8;
  if (beatIndex == 1 || beatIndex == 3) {
    uint32_t x = uint32_t(frame) * 2654435761u + 12345u;
    x ^= x >> 13;
    v += ((x & 0xFFFF) / 32768.0 - 1.0) * std::exp(-t * 20.0) * 0.4;
  }
  return float(v * (channel == 0 ? 1.0 : 0.9));
}

OSStatus feedDrums(void*, AudioUnitRenderActionFlags*, const AudioTimeStamp* ts, UInt32,
                   UInt32 frames, AudioBufferList* io) {
  for (UInt32 b = 0; b < io->mNumberBuffers; ++b) {
    auto* data = static_cast<float*>(io->mBuffers[b].mData);
    for (UInt32 i = 0; i < frames; ++i) data[i] = drum(b, ts->mSampleTime + i);
  }
  return noErr;
}

class Instance {
public:
  Instance() { status = AudioComponentInstanceNew(registered(), &unit); }
  ~Instance() {
    if (unit) AudioComponentInstanceDispose(unit);
  }
  OSStatus get(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* data,
               UInt32 size) {
    return AudioUnitGetProperty(unit, id, scope, element, data, &size);
  }
  OSStatus set(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
               const void* data, UInt32 size) {
    return AudioUnitSetProperty(unit, id, scope, element, data, size);
  }
  // 48 kHz stereo, the drum loop as input, initialised.
  OSStatus start() {
    const AudioStreamBasicDescription f = floatFormat(2);
    OSStatus s = set(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &f, sizeof f);
    if (!s) s = set(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &f, sizeof f);
    AURenderCallbackStruct cb{feedDrums, nullptr};
    if (!s) s = set(kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &cb, sizeof cb);
    if (!s) s = AudioUnitInitialize(unit);
    return s;
  }
  // Renders blocks slices; returns the output, channel-major.
  std::vector<std::vector<float>> render(int blocks) {
    std::vector<std::vector<float>> out(2);
    std::vector<float> left(kSlice), right(kSlice);
    std::vector<unsigned char> listMemory(AUBufferListSize(2));
    auto* list = reinterpret_cast<AudioBufferList*>(listMemory.data());
    for (int b = 0; b < blocks; ++b) {
      list->mNumberBuffers = 2;
      list->mBuffers[0] = AudioBuffer{1, kSlice * 4, left.data()};
      list->mBuffers[1] = AudioBuffer{1, kSlice * 4, right.data()};
      AudioTimeStamp ts{};
      ts.mSampleTime = sampleTime;
      ts.mFlags = kAudioTimeStampSampleTimeValid;
      AudioUnitRenderActionFlags flags = 0;
      lastRender = AudioUnitRender(unit, &flags, &ts, 0, kSlice, list);
      if (lastRender != noErr) break;
      out[0].insert(out[0].end(), left.begin(), left.end());
      out[1].insert(out[1].end(), right.begin(), right.end());
      sampleTime += kSlice;
    }
    return out;
  }
  std::vector<float> params() {
    std::vector<float> values;
    for (UInt32 id = 0;; ++id) {
      AudioUnitParameterValue v = 0;
      if (AudioUnitGetParameter(unit, id, kAudioUnitScope_Global, 0, &v) != noErr) break;
      values.push_back(v);
    }
    return values;
  }

  AudioUnit unit = nullptr;
  OSStatus status = noErr;
  OSStatus lastRender = noErr;
  double sampleTime = 0;
};

bool finiteAndAudible(const std::vector<std::vector<float>>& out) {
  double energy = 0;
  for (const auto& channel : out)
    for (float v : channel) {
      if (!std::isfinite(v)) return false;
      energy += double(v) * v;
    }
  return energy > 1e-3;
}

TEST(AUComponent, OpensRendersRecallsPresetsAndRestoresStateExactly) {
  ASSERT_NE(component(), nullptr) << dlerror();
  ASSERT_NE(dlsym(component(), "CAudioWrapperAUEntry"), nullptr);
  ASSERT_NE(registered(), nullptr);
  Instance au;
  ASSERT_EQ(au.status, noErr);
  ASSERT_EQ(au.start(), noErr);

  // The default preset on a drum loop.
  auto out = au.render(40);
  ASSERT_EQ(au.lastRender, noErr);
  EXPECT_TRUE(finiteAndAudible(out));

  // Parameters: the host sees normalised values; changes take effect at once.
  const std::vector<float> defaults = au.params();
  ASSERT_EQ(defaults.size(), 43u);
  for (UInt32 id : {3u, 4u, 5u, 7u}) {
    const float v = defaults[id] < 0.5f ? 0.75f : 0.25f;
    ASSERT_EQ(AudioUnitSetParameter(au.unit, id, kAudioUnitScope_Global, 0, v, 0), noErr);
    AudioUnitParameterValue back = -1;
    ASSERT_EQ(AudioUnitGetParameter(au.unit, id, kAudioUnitScope_Global, 0, &back), noErr);
    EXPECT_NEAR(back, v, 0.02) << id;
  }
  out = au.render(20);
  ASSERT_EQ(au.lastRender, noErr);
  EXPECT_TRUE(finiteAndAudible(out));

  // Every factory preset, by number.
  CFArrayRef presets = nullptr;
  ASSERT_EQ(au.get(kAudioUnitProperty_FactoryPresets, kAudioUnitScope_Global, 0, &presets,
                   sizeof presets),
            noErr);
  // Every preset of the factory bank the instance offers.
  const CFIndex count = CFArrayGetCount(presets);
  for (CFIndex i = 0; i < count; ++i) {
    AUPreset preset = *static_cast<const AUPreset*>(CFArrayGetValueAtIndex(presets, i));
    EXPECT_EQ(preset.presetNumber, i);
    ASSERT_EQ(
        au.set(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, &preset, sizeof preset),
        noErr)
        << i;
    out = au.render(4);
    ASSERT_EQ(au.lastRender, noErr) << i;
    for (const auto& channel : out)
      for (float v : channel) ASSERT_TRUE(std::isfinite(v)) << i;
  }
  AUPreset past{int32_t(count), nullptr};
  EXPECT_EQ(au.set(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, &past, sizeof past),
            kAudioUnitErr_InvalidParameter);
  CFRelease(presets);

  // State: saved, values changed, restored exactly.
  ASSERT_EQ(AudioUnitSetParameter(au.unit, 4, kAudioUnitScope_Global, 0, 0.3f, 0), noErr);
  const std::vector<float> saved = au.params();
  CFPropertyListRef state = nullptr;
  ASSERT_EQ(au.get(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state, sizeof state),
            noErr);
  CFStringRef key = CFStringCreateWithCString(nullptr, "ZunPluginState", kCFStringEncodingUTF8);
  const void* blob = CFDictionaryGetValue(static_cast<CFDictionaryRef>(state), key);
  ASSERT_NE(blob, nullptr);
  ASSERT_EQ(CFGetTypeID(blob), CFDataGetTypeID());
  const UInt8* bytes = CFDataGetBytePtr(static_cast<CFDataRef>(blob));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 4), "aprs");
  CFRelease(key);
  for (UInt32 id : {3u, 4u, 12u})
    ASSERT_EQ(AudioUnitSetParameter(au.unit, id, kAudioUnitScope_Global, 0, 0.9f, 0), noErr);
  EXPECT_NE(au.params(), saved);
  ASSERT_EQ(au.set(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state, sizeof state),
            noErr);
  EXPECT_EQ(au.params(), saved);
  CFRelease(state);
  out = au.render(4);
  EXPECT_EQ(au.lastRender, noErr);
  EXPECT_EQ(AudioUnitUninitialize(au.unit), noErr);
}

TEST(AUComponent, ParameterTable) {
  Instance au;
  ASSERT_EQ(au.status, noErr);
  const UInt32 count = UInt32(au.params().size());
  ASSERT_GT(count, 0u);
  for (UInt32 id : {0u, count - 1}) {
    AudioUnitParameterInfo info{};
    ASSERT_EQ(
        au.get(kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, id, &info, sizeof info),
        noErr);
    EXPECT_EQ(info.flags, 0xC8200010u);
    EXPECT_EQ(info.unit, 26u);
    EXPECT_EQ(info.minValue, 0.0f);
    EXPECT_EQ(info.maxValue, 1.0f);
    EXPECT_EQ(info.name[0], 0);
    EXPECT_NE(info.cfNameString, nullptr);
    EXPECT_GE(info.defaultValue, 0.0f);
    EXPECT_LE(info.defaultValue, 1.0f);
    if (info.cfNameString) CFRelease(info.cfNameString);
    if (info.unitName) CFRelease(info.unitName);
  }
  AudioUnitParameterInfo info{};
  EXPECT_EQ(
      au.get(kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, count, &info, sizeof info),
      kAudioUnitErr_InvalidParameter);
  AudioUnitParameterValue v = 5;
  EXPECT_EQ(AudioUnitGetParameter(au.unit, count, kAudioUnitScope_Global, 0, &v),
            kAudioUnitErr_InvalidParameter);
  EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(AudioUnitSetParameter(au.unit, count, kAudioUnitScope_Global, 0, 0.5f, 0),
            kAudioUnitErr_InvalidParameter);

  // Text of a value: a null value pointer asks for the current value's text.
  const AudioUnitParameterValue half = 0.5f;
  AudioUnitParameterStringFromValue fromValue{3, &half, nullptr};
  ASSERT_EQ(au.get(kAudioUnitProperty_ParameterStringFromValue, kAudioUnitScope_Global, 0,
                   &fromValue, sizeof fromValue),
            noErr);
  ASSERT_NE(fromValue.outString, nullptr);
  AudioUnitParameterValueFromString fromText{3, fromValue.outString, -1};
  ASSERT_EQ(au.get(kAudioUnitProperty_ParameterValueFromString, kAudioUnitScope_Global, 0,
                   &fromText, sizeof fromText),
            noErr);
  EXPECT_NEAR(fromText.outValue, 0.5f, 0.05f);
  CFRelease(fromValue.outString);
  ASSERT_EQ(AudioUnitSetParameter(au.unit, 3, kAudioUnitScope_Global, 0, 0.5f, 0), noErr);
  AudioUnitParameterStringFromValue current{3, nullptr, nullptr};
  ASSERT_EQ(au.get(kAudioUnitProperty_ParameterStringFromValue, kAudioUnitScope_Global, 0, &current,
                   sizeof current),
            noErr);
  ASSERT_NE(current.outString, nullptr);
  AudioUnitParameterStringFromValue again{3, &half, nullptr};
  ASSERT_EQ(au.get(kAudioUnitProperty_ParameterStringFromValue, kAudioUnitScope_Global, 0, &again,
                   sizeof again),
            noErr);
  EXPECT_TRUE(CFEqual(current.outString, again.outString));
  CFRelease(current.outString);
  CFRelease(again.outString);
  AudioUnitParameterStringFromValue outside{count, &half, nullptr};
  EXPECT_EQ(au.get(kAudioUnitProperty_ParameterStringFromValue, kAudioUnitScope_Global, 0, &outside,
                   sizeof outside),
            kAudioUnitErr_InvalidPropertyValue);
}

// The host's text-to-value property reads what people type and refuses the rest with a
// status, leaving both its answer and the parameter as they were; the parameter-name
// property gives the editor's name where it fits, else the host name, cut to fit.
TEST(AUComponent, TypedTextsAndParameterNames) {
  Instance au;
  ASSERT_EQ(au.status, noErr);
  ASSERT_EQ(AudioUnitSetParameter(au.unit, 5, kAudioUnitScope_Global, 0, 0.25f, 0), noErr);
  struct Case {
    const char* text;
    float normalised;  // < 0: refused
  } cases[] = {{"9.5 dB ", float((9.5 + 18.0) / 36.0)}, {"1e4", 1.0f}, {"-1e309", 0.0f},
               {"-0", 0.5f}, {"inf", -1}, {"9,5 ms", -1}, {" ", -1}};
  for (const Case& c : cases) {
    CFStringRef text = CFStringCreateWithCString(nullptr, c.text, kCFStringEncodingUTF8);
    AudioUnitParameterValueFromString request{5, text, -7.0f};
    const OSStatus s = au.get(kAudioUnitProperty_ParameterValueFromString, kAudioUnitScope_Global,
                              0, &request, sizeof request);
    CFRelease(text);
    if (c.normalised >= 0) {
      EXPECT_EQ(s, noErr) << c.text;
      EXPECT_NEAR(request.outValue, c.normalised, 1e-6f) << c.text;
    } else {
      EXPECT_EQ(s, kAudioUnitErr_InvalidPropertyValue) << c.text;
      EXPECT_EQ(request.outValue, -7.0f) << c.text;
    }
  }
  AudioUnitParameterValue v = 0;
  ASSERT_EQ(AudioUnitGetParameter(au.unit, 5, kAudioUnitScope_Global, 0, &v), noErr);
  EXPECT_EQ(v, 0.25f);

  const UInt32 count = UInt32(au.params().size());
  struct Name {
    UInt32 id;
    SInt32 room;
    const char* name;
  } names[] = {{5, kAudioUnitParameterName_Full, "Transient gain"}, {5, 14, "Transient gain"},
               {5, 13, "1SgWind"}, {5, 3, "1Sg"}, {2, 40, "Algorithm"}, {0, 0, ""}};
  for (const Name& n : names) {
    AudioUnitParameterIDName request{n.id, n.room, nullptr};
    ASSERT_EQ(au.get(kAudioUnitProperty_ParameterIDName, kAudioUnitScope_Global, 0, &request,
                     sizeof request),
              noErr);
    char text[64] = {};
    ASSERT_NE(request.outName, nullptr);
    CFStringGetCString(request.outName, text, sizeof text, kCFStringEncodingUTF8);
    CFRelease(request.outName);
    EXPECT_STREQ(text, n.name) << n.id << " " << n.room;
  }
  AudioUnitParameterIDName outside{count, kAudioUnitParameterName_Full, nullptr};
  EXPECT_EQ(au.get(kAudioUnitProperty_ParameterIDName, kAudioUnitScope_Global, 0, &outside,
                   sizeof outside),
            kAudioUnitErr_InvalidPropertyValue);
}

TEST(AUComponent, ChannelsFormatsAndLayouts) {
  Instance au;
  ASSERT_EQ(au.status, noErr);
  AUChannelInfo table[16] = {};
  UInt32 size = sizeof table;
  ASSERT_EQ(AudioUnitGetProperty(au.unit, kAudioUnitProperty_SupportedNumChannels,
                                 kAudioUnitScope_Global, 0, table, &size),
            noErr);
  ASSERT_EQ(size, 8 * sizeof(AUChannelInfo));
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(table[k].inChannels, k + 1);
    EXPECT_EQ(table[k].outChannels, k + 1);
  }
  // Wider than the instance's buffers: refused when set.
  const AudioStreamBasicDescription nine = floatFormat(9);
  EXPECT_EQ(au.set(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &nine, sizeof nine),
            kAudioUnitErr_FormatNotSupported);
  // A tagged 4-channel layout on the main input; an empty one is refused.
  AudioChannelLayout quad{};
  quad.mChannelLayoutTag = kAudioChannelLayoutTag_Quadraphonic;
  EXPECT_EQ(
      au.set(kAudioUnitProperty_AudioChannelLayout, kAudioUnitScope_Input, 0, &quad, sizeof quad),
      noErr);
  AudioChannelLayout none{};
  none.mChannelLayoutTag = kAudioChannelLayoutTag_DiscreteInOrder;
  EXPECT_EQ(
      au.set(kAudioUnitProperty_AudioChannelLayout, kAudioUnitScope_Input, 0, &none, sizeof none),
      kAudioUnitErr_InvalidPropertyValue);
  // Offline: four bytes only.
  const uint64_t eight = 1;
  EXPECT_EQ(au.set(kAudioUnitProperty_OfflineRender, kAudioUnitScope_Global, 0, &eight, 8),
            kAudioUnitErr_InvalidPropertyValue);
  const UInt32 two = 2;
  EXPECT_EQ(au.set(kAudioUnitProperty_OfflineRender, kAudioUnitScope_Global, 0, &two, 4), noErr);
  // The product has a tail of 0.4 s.
  Float64 tail = 0;
  EXPECT_EQ(au.get(kAudioUnitProperty_TailTime, kAudioUnitScope_Global, 0, &tail, sizeof tail),
            noErr);
  EXPECT_DOUBLE_EQ(tail, 0.4);
  ASSERT_EQ(au.start(), noErr);
  au.render(2);
  EXPECT_EQ(au.lastRender, noErr);
}

TEST(AUComponent, EditorMessagesTravelOverTheCustomProperties) {
  Instance au;
  ASSERT_EQ(au.status, noErr);
  ASSERT_EQ(au.start(), noErr);
  uint32_t id = 99;
  ASSERT_EQ(au.get(64000, kAudioUnitScope_Global, 0, &id, 4), noErr);
  EXPECT_EQ(id, 0u);
  int32_t geometry[3] = {};
  ASSERT_EQ(au.get(64002, kAudioUnitScope_Global, 0, geometry, sizeof geometry), noErr);
  EXPECT_GT(geometry[0], 0);
  EXPECT_GT(geometry[1], 0);
  EXPECT_EQ(geometry[2], 1000000);

  // An editor asks for the sample rate and polls for the answer.
  zun::CParamMessageBuilder request{zun::CString(zun::msg::kRequestSampleRate)};
  request.u32(id);
  zun::CByteBuffer bytes;
  request.finish(bytes);
  ASSERT_EQ(au.set(65000 + id, kAudioUnitScope_Global, bytes.size(), bytes.data(), bytes.size()),
            noErr);
  uint32_t pending = 0;
  for (int guard = 0; guard < 64; ++guard) {
    ASSERT_EQ(au.get(75000 + id, kAudioUnitScope_Global, 0, &pending, 4), noErr);
    if (pending == 0) break;
    std::vector<uint8_t> message(pending);
    // The wrong size is refused and the message stays.
    EXPECT_EQ(au.get(70000 + id, kAudioUnitScope_Global, pending + 1, message.data(), pending + 1),
              kAudioUnitErr_InvalidPropertyValue);
    ASSERT_EQ(au.get(70000 + id, kAudioUnitScope_Global, pending, message.data(), pending), noErr);
    zun::CMemoryReader reader(message.data(), int32_t(message.size()));
    zun::CString name;
    ASSERT_EQ(zun::CParamMessageReader::readString(reader, name), nullptr);
    if (name == zun::CString(zun::msg::kUpdateSampleRate)) {
      uint32_t channels = 0;
      double rate = 0;
      ASSERT_EQ(zun::CParamMessageReader::readU32(reader, channels), nullptr);
      ASSERT_EQ(zun::CParamMessageReader::readF64(reader, rate), nullptr);
      EXPECT_EQ(rate, kRate);
      pending = 1;
      break;
    }
  }
  EXPECT_EQ(pending, 1u) << "no update-sample-rate came back";
  // Releasing takes four bytes.
  const uint64_t wide = id;
  EXPECT_EQ(au.set(64001, kAudioUnitScope_Global, 0, &wide, 8), kAudioUnitErr_InvalidPropertyValue);
  EXPECT_EQ(au.set(64001, kAudioUnitScope_Global, 0, &id, 4), noErr);
  EXPECT_EQ(au.get(75000 + id, kAudioUnitScope_Global, 0, &pending, 4),
            kAudioUnitErr_InvalidPropertyValue);
}

}  // namespace
