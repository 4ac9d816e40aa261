// A small effect component for the host tests, built as a shared library exporting the
// same factory and entry point names as the product: gain in dB, a processing mode that
// only changes the displayed state, a bypass that crossfades, a fixed latency, three
// factory presets and a state blob. Every parameter is seen by the host as a value from 0
// to 1 with text conversion, as the product shows its own.

#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "AUEffectBase.h"
#include "AUPlugInDispatch.h"
#include "CFArray.h"
#include "CFData.h"
#include "CFDictionary.h"
#include "GainComponent.h"
#include "ObjCRuntime.h"

namespace {

using namespace gaintest;

constexpr UInt32 kMaxChannels = 2;
constexpr UInt32 kDelayMask = 127;  // ring of 128 frames, enough for kLatencyFrames
const char* const kModes[] = {"Default", "Drums", "Snare", "Bass"};
constexpr int kModeCount = 4;

struct Preset {
  const char* name;
  float gainDb;
  int mode;
};
const Preset kPresets[] = {{"Unity", 0.0f, 0}, {"Boost", 6.0f, 1}, {"Cut", -12.0f, 3}};
constexpr int kPresetCount = 3;

float dbToNorm(float db) {
  return (db - kMinDb) / (kMaxDb - kMinDb);
}

std::string text(const char* format, double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, v);
  return buffer;
}

std::string cfText(CFStringRef s) {
  char buffer[256];
  if (!s || !CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingUTF8)) return {};
  return buffer;
}

class GainUnit : public AUMIDIEffectBase {
public:
  explicit GainUnit(AudioComponentInstance instance) : AUMIDIEffectBase(instance, false) {
    CreateElements();
    Globals().GetElement(0)->UseIndexedParameters(kParamCount);
    Globals().GetElement(0)->SetParameter(kGainParam, dbToNorm(0.0f));
    Globals().GetElement(0)->SetParameter(kModeParam, 0.0f);
    Globals().GetElement(0)->SetParameter(kBypassParam, 0.0f);
    for (int i = 0; i < kPresetCount; ++i) {
      mPresets[i].presetNumber = i;
      mPresets[i].presetName =
          CFStringCreateWithCString(nullptr, kPresets[i].name, kCFStringEncodingASCII);
    }
  }
  ~GainUnit() override {
    for (auto& p : mPresets) CFRelease(p.presetName);
  }

  OSStatus Initialize() override {
    const OSStatus s = AUMIDIEffectBase::Initialize();
    if (s != noErr) return s;
    reset();
    return noErr;
  }
  OSStatus Reset(AudioUnitScope scope, AudioUnitElement element) override {
    reset();
    return AUMIDIEffectBase::Reset(scope, element);
  }

  OSStatus GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id,
                            AudioUnitParameterInfo& info) override {
    if (scope != kAudioUnitScope_Global || id >= kParamCount) return kAudioUnitErr_InvalidParameter;
    static const char* const names[] = {"Gain", "Processing mode", "Bypass"};
    static const char* const units[] = {"dB", "", ""};
    info = AudioUnitParameterInfo{};
    info.flags = kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable |
                 kAudioUnitParameterFlag_HasCFNameString | kAudioUnitParameterFlag_CFNameRelease |
                 kAudioUnitParameterFlag_ValuesHaveStrings;
    info.cfNameString = CFStringCreateWithCString(nullptr, names[id], kCFStringEncodingASCII);
    info.unitName = CFStringCreateWithCString(nullptr, units[id], kCFStringEncodingASCII);
    info.unit = 26;
    info.minValue = 0.0f;
    info.maxValue = 1.0f;
    info.defaultValue = id == kGainParam ? dbToNorm(0.0f) : 0.0f;
    return noErr;
  }

  OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                           UInt32& size, bool& writable) override {
    if (scope == kAudioUnitScope_Global && id == kAudioUnitProperty_CocoaUI) {
      size = sizeof(AudioUnitCocoaViewInfo);
      writable = false;
      return noErr;
    }
    if (scope == kAudioUnitScope_Global && (id == kAudioUnitProperty_ParameterStringFromValue ||
                                            id == kAudioUnitProperty_ParameterValueFromString)) {
      size = id == kAudioUnitProperty_ParameterStringFromValue
                 ? sizeof(AudioUnitParameterStringFromValue)
                 : sizeof(AudioUnitParameterValueFromString);
      writable = false;
      return noErr;
    }
    return AUMIDIEffectBase::GetPropertyInfo(id, scope, element, size, writable);
  }

  OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                       void* data) override {
    if (scope == kAudioUnitScope_Global && id == kAudioUnitProperty_CocoaUI) {
      // A view class its module never registered: a host finds no such class.
      AudioUnitCocoaViewInfo info{
          nullptr, {CFStringCreateWithCString(nullptr, kViewClass, kCFStringEncodingASCII)}};
      std::memcpy(data, &info, sizeof info);
      return noErr;
    }
    if (scope == kAudioUnitScope_Global && id == kAudioUnitProperty_ParameterStringFromValue) {
      auto* request = static_cast<AudioUnitParameterStringFromValue*>(data);
      if (request->inParamID >= kParamCount) return kAudioUnitErr_InvalidPropertyValue;
      float v = request->inValue ? *request->inValue : param(request->inParamID);
      const std::string t = valueText(request->inParamID, v);
      request->outString = CFStringCreateWithCString(nullptr, t.c_str(), kCFStringEncodingUTF8);
      return noErr;
    }
    if (scope == kAudioUnitScope_Global && id == kAudioUnitProperty_ParameterValueFromString) {
      auto* request = static_cast<AudioUnitParameterValueFromString*>(data);
      if (request->inParamID >= kParamCount) return kAudioUnitErr_InvalidPropertyValue;
      request->outValue = textValue(request->inParamID, cfText(request->inString));
      return noErr;
    }
    return AUMIDIEffectBase::GetProperty(id, scope, element, data);
  }

  OSStatus SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                        AudioUnitParameterValue value, UInt32 offset) override {
    if (scope == kAudioUnitScope_Global && id >= kParamCount) return kAudioUnitErr_InvalidParameter;
    if (scope == kAudioUnitScope_Global && !std::isfinite(value)) value = 0.0f;
    if (scope == kAudioUnitScope_Global) value = std::fmin(1.0f, std::fmax(0.0f, value));
    return AUMIDIEffectBase::SetParameter(id, scope, element, value, offset);
  }

  OSStatus GetPresets(CFArrayRef* out) const override {
    if (!out) return noErr;
    CFMutableArrayRef array = CFArrayCreateMutable(nullptr, kPresetCount, nullptr);
    if (!array) return kAudio_MemFullError;
    for (auto& p : mPresets) CFArrayAppendValue(array, &p);
    *out = array;
    return noErr;
  }

  OSStatus NewFactoryPresetSet(const AUPreset& preset) override {
    if (preset.presetNumber < 0 || preset.presetNumber >= kPresetCount)
      return kAudioUnitErr_InvalidParameter;
    const Preset& p = kPresets[preset.presetNumber];
    Globals().GetElement(0)->SetParameter(kGainParam, dbToNorm(p.gainDb));
    Globals().GetElement(0)->SetParameter(kModeParam, float(p.mode) / (kModeCount - 1));
    SetAFactoryPresetAsCurrent(mPresets[preset.presetNumber]);
    return noErr;
  }

  // The blob: "SWGT", then each parameter as a little-endian f32.
  OSStatus SaveState(CFPropertyListRef* out) override {
    const OSStatus s = AUMIDIEffectBase::SaveState(out);
    if (s != noErr) return s;
    unsigned char blob[4 + 4 * kParamCount] = {'S', 'W', 'G', 'T'};
    for (UInt32 i = 0; i < kParamCount; ++i) {
      const float v = param(i);
      std::memcpy(blob + 4 + 4 * i, &v, 4);
    }
    CFDataRef data = CFDataCreate(nullptr, blob, sizeof blob);
    CFStringRef key = CFStringCreateWithCString(nullptr, "ZunPluginState", kCFStringEncodingASCII);
    CFDictionarySetValue(const_cast<CFMutableDictionaryRef>(static_cast<CFDictionaryRef>(*out)),
                         key, data);
    CFRelease(key);
    CFRelease(data);
    return noErr;
  }

  OSStatus RestoreState(CFPropertyListRef in) override {
    const OSStatus s = AUMIDIEffectBase::RestoreState(in);
    if (s != noErr) return s;
    CFStringRef key = CFStringCreateWithCString(nullptr, "ZunPluginState", kCFStringEncodingASCII);
    const void* value = CFDictionaryGetValue(static_cast<CFDictionaryRef>(in), key);
    CFRelease(key);
    if (!value || CFGetTypeID(value) != CFDataGetTypeID()) return noErr;
    auto data = static_cast<CFDataRef>(value);
    const UInt8* bytes = CFDataGetBytePtr(data);
    // A blob of the wrong size or kind changes nothing.
    if (CFDataGetLength(data) != 4 + 4 * CFIndex(kParamCount) || std::memcmp(bytes, "SWGT", 4))
      return kAudioUnitErr_InvalidPropertyValue;
    for (UInt32 i = 0; i < kParamCount; ++i) {
      float v;
      std::memcpy(&v, bytes + 4 + 4 * i, 4);
      if (!std::isfinite(v) || v < 0 || v > 1) return kAudioUnitErr_InvalidPropertyValue;
    }
    for (UInt32 i = 0; i < kParamCount; ++i) {
      float v;
      std::memcpy(&v, bytes + 4 + 4 * i, 4);
      Globals().GetElement(0)->SetParameter(i, v);
    }
    return noErr;
  }

  Float64 GetLatency() override { return kLatencyFrames / GetSampleRate(); }

  UInt32 SupportedNumChannels(const AUChannelInfo** outInfo) override {
    static const AUChannelInfo table[] = {{1, 1}, {2, 2}};
    if (outInfo) *outInfo = table;
    return 2;
  }

  OSStatus ProcessBufferLists(AudioUnitRenderActionFlags&, const AudioBufferList& in,
                              AudioBufferList& out, UInt32 frames) override {
    const float target = std::pow(10.0f, normToDb(param(kGainParam)) / 20.0f);
    const float bypassTarget = param(kBypassParam) >= 0.5f ? 1.0f : 0.0f;
    const float fadeStep = 1.0f / (kBypassFadeSeconds * static_cast<float>(GetSampleRate()));
    const UInt32 channels = std::min<UInt32>(out.mNumberBuffers, kMaxChannels);
    for (UInt32 i = 0; i < frames; ++i) {
      if (mBypassMix < bypassTarget)
        mBypassMix = std::fmin(bypassTarget, mBypassMix + fadeStep);
      else if (mBypassMix > bypassTarget)
        mBypassMix = std::fmax(bypassTarget, mBypassMix - fadeStep);
      for (UInt32 c = 0; c < channels; ++c) {
        float x =
            c < in.mNumberBuffers ? static_cast<const float*>(in.mBuffers[c].mData)[i] : 0.0f;
        // A NaN or infinity from the host is taken as silence, as a well-behaved effect does.
        if (!std::isfinite(x)) x = 0.0f;
        auto& ring = mDelay[c];
        const float delayed = ring[(mWrite - kLatencyFrames) & kDelayMask];
        ring[mWrite] = x;
        // The dry path runs through the same delay, so the fade joins aligned signals.
        static_cast<float*>(out.mBuffers[c].mData)[i] =
            delayed * (target + (1.0f - target) * mBypassMix);
      }
      mWrite = (mWrite + 1) & kDelayMask;
    }
    return noErr;
  }

private:
  float param(AudioUnitParameterID id) { return Globals().GetElement(0)->GetParameter(id); }

  void reset() {
    for (auto& ring : mDelay) ring.fill(0.0f);
    mWrite = 0;
    mBypassMix = param(kBypassParam) >= 0.5f ? 1.0f : 0.0f;
  }

  static std::string valueText(AudioUnitParameterID id, float v) {
    v = std::fmin(1.0f, std::fmax(0.0f, std::isfinite(v) ? v : 0.0f));
    if (id == kGainParam) return text("%.1f dB", normToDb(v));
    if (id == kModeParam) return kModes[static_cast<int>(std::lround(v * (kModeCount - 1)))];
    return v >= 0.5f ? "On" : "Off";
  }

  static float textValue(AudioUnitParameterID id, const std::string& t) {
    if (id == kModeParam) {
      for (int i = 0; i < kModeCount; ++i) {
        if (strcasecmp(t.c_str(), kModes[i]) == 0) return float(i) / (kModeCount - 1);
      }
      return 0.0f;
    }
    if (id == kBypassParam) return strcasecmp(t.c_str(), "on") == 0 || t == "1" ? 1.0f : 0.0f;
    const float db = std::strtof(t.c_str(), nullptr);
    if (!std::isfinite(db)) return dbToNorm(0.0f);
    return std::fmin(1.0f, std::fmax(0.0f, dbToNorm(db)));
  }

  std::array<AUPreset, kPresetCount> mPresets{};
  std::array<std::array<float, kDelayMask + 1>, kMaxChannels> mDelay{};
  UInt32 mWrite = 0;
  float mBypassMix = 0.0f;
};

std::mutex& openMutex() {
  static std::mutex m;
  return m;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AudioComponentPlugInInterface*
CAudioWrapperAUFactory(const AudioComponentDescription* desc) {
  return AUPlugInFactory<GainUnit>(desc);
}

extern "C" __attribute__((visibility("default"))) OSStatus CAudioWrapperAUEntry(
    ComponentParameters* params, void* storage) {
  if (params->what == kComponentOpenSelect) {
    AUEnsureProcessSetUp();
    auto instance = reinterpret_cast<ComponentInstance>(params->params[0]);
    std::lock_guard<std::mutex> lock(openMutex());
    return AUCatchStatus([&]() -> OSStatus {
      auto* unit = new GainUnit(instance);
      try {
        unit->PostConstructor();
      } catch (...) {
        delete unit;
        throw;
      }
      SetComponentInstanceStorage(instance, static_cast<AUBase*>(unit));
      return noErr;
    });
  }
  return AUComponentEntryDispatch(params, static_cast<AUBase*>(storage));
}

// The runtime's class lookup is exported from the module, as the platform's is one for the
// whole process: a host asks it for the view class.
__attribute__((used)) const void* const g_gainRuntimeLookUp =
    reinterpret_cast<const void*>(&objc_lookUpClass);
