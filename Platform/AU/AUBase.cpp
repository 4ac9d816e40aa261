#include "AUBase.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CFData.h"
#include "CFNumber.h"
#include "CFString.h"

namespace {

CFStringRef makeKey(const char* text) {
  return CFStringCreateWithCString(nullptr, text, kCFStringEncodingASCII);
}

// Keys of the class-info dictionary.
struct StateKeys {
  CFStringRef version = makeKey("version");
  CFStringRef type = makeKey("type");
  CFStringRef subtype = makeKey("subtype");
  CFStringRef manufacturer = makeKey("manufacturer");
  CFStringRef name = makeKey("name");
  CFStringRef data = makeKey("data");
  ~StateKeys() {
    for (CFStringRef k : {version, type, subtype, manufacturer, name, data}) CFRelease(k);
  }
};

const StateKeys& stateKeys() {
  static const StateKeys keys;
  return keys;
}

// The class-info version this unit writes and reads.
constexpr SInt32 kClassInfoVersion = 0;
// Bytes of one parameter record in the "data" item: u32 id, f32 value, little-endian.
constexpr CFIndex kParamRecordSize = 8;

void setNumber(CFMutableDictionaryRef dict, CFStringRef key, SInt32 value) {
  CFNumberRef n = CFNumberCreate(nullptr, kCFNumberSInt32Type, &value);
  if (!n) throw std::bad_alloc();
  CFDictionarySetValue(dict, key, n);
  CFRelease(n);
}

// The number under key, exactly as an i32; false when missing or of another kind.
bool getNumber(CFDictionaryRef dict, CFStringRef key, SInt32& out) {
  CFTypeRef value = CFDictionaryGetValue(dict, key);
  return value && CFGetTypeID(value) == CFNumberGetTypeID() &&
         CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt32Type, &out);
}

void putU32(UInt8* p, UInt32 v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<UInt8>(v >> (8 * i));
}

UInt32 getU32(const UInt8* p) {
  return UInt32(p[0]) | (UInt32(p[1]) << 8) | (UInt32(p[2]) << 16) | (UInt32(p[3]) << 24);
}

bool isIOScope(AudioUnitScope scope) {
  return scope == kAudioUnitScope_Input || scope == kAudioUnitScope_Output;
}

}  // namespace

AUBase::AUBase(AudioComponentInstance inInstance, UInt32 numInputElements, UInt32 numOutputElements)
    : mComponentInstance(inInstance),
      mInitialInputs(numInputElements),
      mInitialOutputs(numOutputElements),
      mGlobal(*this, kAudioUnitScope_Global),
      mInputs(*this, kAudioUnitScope_Input),
      mOutputs(*this, kAudioUnitScope_Output) {
  mCurrentPreset.presetNumber = -1;
  mCurrentPreset.presetName =
      CFStringCreateWithCString(nullptr, "Untitled", kCFStringEncodingASCII);
}

AUBase::~AUBase() {
  deallocateBuffers();
  CFRelease(mContextName);
  CFRelease(mCurrentPreset.presetName);
}

void AUBase::PostConstructor() {
  CreateElements();
}

void AUBase::PreDestructor() {
  DoCleanup();
}

UInt32 AUBase::Version() {
  return 0;
}

OSStatus AUBase::Initialize() {
  return noErr;
}

void AUBase::Cleanup() {}

OSStatus AUBase::Reset(AudioUnitScope, AudioUnitElement) {
  return noErr;
}

OSStatus AUBase::GetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                 AudioUnitElement inElement, UInt32& outDataSize,
                                 bool& outWritable) {
  outWritable = false;
  const bool global = inScope == kAudioUnitScope_Global;
  switch (inID) {
    case kAudioUnitProperty_ClassInfo:
      if (!global) return kAudioUnitErr_InvalidScope;
      outDataSize = sizeof(CFPropertyListRef);
      outWritable = true;
      return noErr;
    case kAudioUnitProperty_MakeConnection:
    case kAudioUnitProperty_SetRenderCallback:
      if (inScope != kAudioUnitScope_Input) return kAudioUnitErr_InvalidScope;
      if (!GetInput(inElement)) return kAudioUnitErr_InvalidElement;
      outDataSize = inID == kAudioUnitProperty_MakeConnection ? sizeof(AudioUnitConnection)
                                                              : sizeof(AURenderCallbackStruct);
      outWritable = true;
      return noErr;
    case kAudioUnitProperty_SampleRate:
    case kAudioUnitProperty_StreamFormat:
      if (!isIOScope(inScope)) return kAudioUnitErr_InvalidScope;
      SafeGetIOElement(inScope, inElement);
      outDataSize = inID == kAudioUnitProperty_SampleRate ? sizeof(Float64)
                                                          : sizeof(AudioStreamBasicDescription);
      outWritable = StreamFormatWritable(inScope, inElement);
      return noErr;
    case kAudioUnitProperty_ParameterList: {
      AUElement* element = GetElement(inScope, 0);
      outDataSize = element ? element->GetNumberOfParameters() * sizeof(AudioUnitParameterID) : 0;
      return noErr;
    }
    case kAudioUnitProperty_ParameterInfo:
      outDataSize = sizeof(AudioUnitParameterInfo);
      return noErr;
    case kAudioUnitProperty_ElementCount:
      GetScope(inScope);
      outDataSize = sizeof(UInt32);
      return noErr;
    case kAudioUnitProperty_Latency:
      if (!global) return kAudioUnitErr_InvalidScope;
      outDataSize = sizeof(Float64);
      return noErr;
    case kAudioUnitProperty_SupportedNumChannels:
      if (!global) return kAudioUnitErr_InvalidScope;
      outDataSize = SupportedNumChannels(nullptr) * sizeof(AUChannelInfo);
      return outDataSize > 0 ? noErr : kAudioUnitErr_InvalidProperty;
    case kAudioUnitProperty_MaximumFramesPerSlice:
    case kAudioUnitProperty_OfflineRender:
      if (!global) return kAudioUnitErr_InvalidScope;
      outDataSize = sizeof(UInt32);
      outWritable = true;
      return noErr;
    case kAudioUnitProperty_AudioChannelLayout: {
      if (!isIOScope(inScope)) return kAudioUnitErr_InvalidScope;
      SafeGetIOElement(inScope, inElement);
      if (GetChannelLayoutTags(inScope, inElement, nullptr) == 0)
        return kAudioUnitErr_InvalidProperty;
      bool writable = false;
      outDataSize = GetAudioChannelLayout(inScope, inElement, nullptr, writable);
      outWritable = writable;
      return noErr;
    }
    case kAudioUnitProperty_SupportedChannelLayoutTags:
      if (!isIOScope(inScope)) return kAudioUnitErr_InvalidScope;
      SafeGetIOElement(inScope, inElement);
      outDataSize =
          GetChannelLayoutTags(inScope, inElement, nullptr) * sizeof(AudioChannelLayoutTag);
      return outDataSize > 0 ? noErr : kAudioUnitErr_InvalidProperty;
    case kAudioUnitProperty_TailTime:
      if (!global) return kAudioUnitErr_InvalidScope;
      if (!SupportsTail()) return kAudioUnitErr_InvalidProperty;
      outDataSize = sizeof(Float64);
      return noErr;
    case kAudioUnitProperty_LastRenderError:
      if (!global) return kAudioUnitErr_InvalidScope;
      outDataSize = sizeof(OSStatus);
      return noErr;
    case kAudioUnitProperty_FactoryPresets:
      if (!global) return kAudioUnitErr_InvalidScope;
      if (GetPresets(nullptr) != noErr) return kAudioUnitErr_InvalidProperty;
      outDataSize = sizeof(CFArrayRef);
      return noErr;
    case kAudioUnitProperty_ContextName:
      if (!global) return kAudioUnitErr_InvalidScope;
      outDataSize = sizeof(CFStringRef);
      outWritable = true;
      return noErr;
    case kAudioUnitProperty_HostCallbacks:
      if (!global) return kAudioUnitErr_InvalidScope;
      outDataSize = sizeof(HostCallbackInfo);
      outWritable = true;
      return noErr;
    case kAudioUnitProperty_PresentPreset:
      if (!global) return kAudioUnitErr_InvalidScope;
      outDataSize = sizeof(AUPreset);
      outWritable = true;
      return noErr;
    default:
      return kAudioUnitErr_InvalidProperty;
  }
}

OSStatus AUBase::GetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope,
                             AudioUnitElement inElement, void* outData) {
  switch (inID) {
    case kAudioUnitProperty_ClassInfo:
      return SaveState(static_cast<CFPropertyListRef*>(outData));
    case kAudioUnitProperty_SampleRate: {
      const Float64 rate = SafeGetIOElement(inScope, inElement).GetStreamFormat().mSampleRate;
      std::memcpy(outData, &rate, sizeof rate);
      return noErr;
    }
    case kAudioUnitProperty_StreamFormat: {
      const AudioStreamBasicDescription f = SafeGetIOElement(inScope, inElement).GetStreamFormat();
      std::memcpy(outData, &f, sizeof f);
      return noErr;
    }
    case kAudioUnitProperty_ParameterList: {
      AUElement* element = GetElement(inScope, 0);
      const UInt32 count = element ? element->GetNumberOfParameters() : 0;
      auto* ids = static_cast<AudioUnitParameterID*>(outData);
      for (UInt32 i = 0; i < count; ++i) ids[i] = i;
      return noErr;
    }
    case kAudioUnitProperty_ParameterInfo:
      return GetParameterInfo(inScope, inElement, *static_cast<AudioUnitParameterInfo*>(outData));
    case kAudioUnitProperty_ElementCount: {
      const UInt32 count = GetScope(inScope).GetNumberOfElements();
      std::memcpy(outData, &count, sizeof count);
      return noErr;
    }
    case kAudioUnitProperty_Latency: {
      const Float64 latency = GetLatency();
      std::memcpy(outData, &latency, sizeof latency);
      return noErr;
    }
    case kAudioUnitProperty_SupportedNumChannels: {
      const AUChannelInfo* table = nullptr;
      const UInt32 count = SupportedNumChannels(&table);
      if (count > 0 && table) std::memcpy(outData, table, count * sizeof(AUChannelInfo));
      return noErr;
    }
    case kAudioUnitProperty_MaximumFramesPerSlice:
      std::memcpy(outData, &mMaxFramesPerSlice, sizeof mMaxFramesPerSlice);
      return noErr;
    case kAudioUnitProperty_OfflineRender: {
      const UInt32 on = mOfflineRender ? 1 : 0;
      std::memcpy(outData, &on, sizeof on);
      return noErr;
    }
    case kAudioUnitProperty_AudioChannelLayout: {
      bool writable = false;
      GetAudioChannelLayout(inScope, inElement, static_cast<AudioChannelLayout*>(outData),
                            writable);
      return noErr;
    }
    case kAudioUnitProperty_SupportedChannelLayoutTags:
      GetChannelLayoutTags(inScope, inElement, static_cast<AudioChannelLayoutTag*>(outData));
      return noErr;
    case kAudioUnitProperty_TailTime: {
      const Float64 tail = GetTailTime();
      std::memcpy(outData, &tail, sizeof tail);
      return noErr;
    }
    case kAudioUnitProperty_LastRenderError:
      std::memcpy(outData, &mLastRenderError, sizeof mLastRenderError);
      mLastRenderError = noErr;
      return noErr;
    case kAudioUnitProperty_FactoryPresets:
      return GetPresets(static_cast<CFArrayRef*>(outData));
    case kAudioUnitProperty_ContextName: {
      CFStringRef name = static_cast<CFStringRef>(CFRetain(mContextName));
      std::memcpy(outData, &name, sizeof name);
      return noErr;
    }
    case kAudioUnitProperty_HostCallbacks:
      std::memcpy(outData, &mHostCallbacks, sizeof mHostCallbacks);
      return noErr;
    case kAudioUnitProperty_PresentPreset: {
      const AUPreset preset = CopyCurrentPreset();
      std::memcpy(outData, &preset, sizeof preset);
      return noErr;
    }
    default:
      return kAudioUnitErr_InvalidProperty;
  }
}

OSStatus AUBase::SetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope,
                             AudioUnitElement inElement, const void* inData, UInt32 inDataSize) {
  switch (inID) {
    case kAudioUnitProperty_ClassInfo: {
      CFPropertyListRef plist;
      std::memcpy(&plist, inData, sizeof plist);
      const OSStatus status = RestoreState(plist);
      if (status == noErr) PropertyChanged(kAudioUnitProperty_PresentPreset, inScope, 0);
      return status;
    }
    case kAudioUnitProperty_MakeConnection: {
      AudioUnitConnection c;
      std::memcpy(&c, inData, sizeof c);
      if (c.destInputNumber != inElement) return kAudioUnitErr_InvalidPropertyValue;
      GetInput(inElement)->SetConnection(c);
      return noErr;
    }
    case kAudioUnitProperty_SetRenderCallback: {
      AURenderCallbackStruct cb;
      std::memcpy(&cb, inData, sizeof cb);
      GetInput(inElement)->SetInputCallback(cb.inputProc, cb.inputProcRefCon);
      return noErr;
    }
    case kAudioUnitProperty_SampleRate: {
      Float64 rate;
      std::memcpy(&rate, inData, sizeof rate);
      AudioStreamBasicDescription f = SafeGetIOElement(inScope, inElement).GetStreamFormat();
      f.mSampleRate = rate;
      return setStreamFormat(inScope, inElement, f);
    }
    case kAudioUnitProperty_StreamFormat: {
      AudioStreamBasicDescription f;
      std::memcpy(&f, inData, sizeof f);
      return setStreamFormat(inScope, inElement, f);
    }
    case kAudioUnitProperty_MaximumFramesPerSlice: {
      UInt32 frames;
      std::memcpy(&frames, inData, sizeof frames);
      if (frames < 1 || frames > kAUMaxFramesPerSliceLimit)
        return kAudioUnitErr_InvalidPropertyValue;
      if (frames == mMaxFramesPerSlice) return noErr;
      mMaxFramesPerSlice = frames;
      if (mInitialized) allocateBuffers();
      PropertyChanged(inID, kAudioUnitScope_Global, 0);
      return noErr;
    }
    case kAudioUnitProperty_OfflineRender: {
      UInt32 on;
      std::memcpy(&on, inData, sizeof on);
      mOfflineRender = on != 0;
      return noErr;
    }
    case kAudioUnitProperty_AudioChannelLayout: {
      // The dispatch guarantees the head; the descriptions must fit in what was given.
      const auto* layout = static_cast<const AudioChannelLayout*>(inData);
      if (layout->mNumberChannelDescriptions > kAUMaxChannelsPerElement ||
          AUChannelLayoutSize(layout->mNumberChannelDescriptions) > inDataSize)
        return kAudioUnitErr_InvalidPropertyValue;
      const OSStatus status = SetAudioChannelLayout(inScope, inElement, layout);
      if (status == noErr) PropertyChanged(inID, inScope, inElement);
      return status;
    }
    case kAudioUnitProperty_ContextName: {
      CFStringRef name;
      std::memcpy(&name, inData, sizeof name);
      if (name && CFGetTypeID(name) != CFStringGetTypeID())
        return kAudioUnitErr_InvalidPropertyValue;
      CFRetain(name);
      CFRelease(mContextName);
      mContextName = name;
      PropertyChanged(inID, inScope, inElement);
      return noErr;
    }
    case kAudioUnitProperty_HostCallbacks:
      std::memcpy(&mHostCallbacks, inData, sizeof mHostCallbacks);
      return noErr;
    case kAudioUnitProperty_PresentPreset: {
      AUPreset preset;
      std::memcpy(&preset, inData, sizeof preset);
      if (preset.presetNumber >= 0) {
        const OSStatus status = NewFactoryPresetSet(preset);
        if (status == noErr) PropertyChanged(inID, inScope, inElement);
        return status;
      }
      if (!preset.presetName || CFGetTypeID(preset.presetName) != CFStringGetTypeID())
        return kAudioUnitErr_InvalidPropertyValue;
      SetAFactoryPresetAsCurrent(preset);
      PropertyChanged(inID, inScope, inElement);
      return noErr;
    }
    default:
      return kAudioUnitErr_InvalidProperty;
  }
}

OSStatus AUBase::RemovePropertyValue(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                     AudioUnitElement inElement) {
  if (inID == kAudioUnitProperty_AudioChannelLayout) {
    const OSStatus status = RemoveAudioChannelLayout(inScope, inElement);
    if (status == noErr) PropertyChanged(inID, inScope, inElement);
    return status;
  }
  return kAudioUnitErr_InvalidPropertyValue;
}

OSStatus AUBase::GetParameter(AudioUnitParameterID inID, AudioUnitScope inScope,
                              AudioUnitElement inElement, AudioUnitParameterValue& outValue) {
  outValue = SafeGetElement(inScope, inElement).GetParameter(inID);
  return noErr;
}

OSStatus AUBase::SetParameter(AudioUnitParameterID inID, AudioUnitScope inScope,
                              AudioUnitElement inElement, AudioUnitParameterValue inValue, UInt32) {
  SafeGetElement(inScope, inElement).SetParameter(inID, inValue);
  return noErr;
}

OSStatus AUBase::ProcessBufferLists(AudioUnitRenderActionFlags&, const AudioBufferList&,
                                    AudioBufferList&, UInt32) {
  return kAudio_UnimplementedError;
}

OSStatus AUBase::Render(AudioUnitRenderActionFlags&, const AudioTimeStamp&, UInt32) {
  return kAudio_UnimplementedError;
}

OSStatus AUBase::GetParameterInfo(AudioUnitScope, AudioUnitParameterID, AudioUnitParameterInfo&) {
  return kAudioUnitErr_InvalidParameter;
}

OSStatus AUBase::SaveState(CFPropertyListRef* outData) {
  const StateKeys& keys = stateKeys();
  const AudioComponentDescription desc = GetComponentDescription();
  CFMutableDictionaryRef dict = CFDictionaryCreateMutable(
      nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  if (!dict) return kAudio_MemFullError;
  const OSStatus status = AUCatchStatus([&]() -> OSStatus {
    setNumber(dict, keys.version, kClassInfoVersion);
    setNumber(dict, keys.type, static_cast<SInt32>(desc.componentType));
    setNumber(dict, keys.subtype, static_cast<SInt32>(desc.componentSubType));
    setNumber(dict, keys.manufacturer, static_cast<SInt32>(desc.componentManufacturer));
    const AUPreset preset = CopyCurrentPreset();
    CFDictionarySetValue(dict, keys.name, preset.presetName);
    CFRelease(preset.presetName);
    AUElement* global = mGlobal.GetElement(0);
    const UInt32 count = global ? global->GetNumberOfParameters() : 0;
    std::vector<UInt8> bytes(size_t(count) * kParamRecordSize);
    for (UInt32 i = 0; i < count; ++i) {
      putU32(&bytes[i * kParamRecordSize], i);
      putU32(&bytes[i * kParamRecordSize + 4], std::bit_cast<UInt32>(global->GetParameter(i)));
    }
    CFDataRef data = CFDataCreate(nullptr, bytes.data(), static_cast<CFIndex>(bytes.size()));
    if (!data) throw std::bad_alloc();
    CFDictionarySetValue(dict, keys.data, data);
    CFRelease(data);
    return noErr;
  });
  if (status != noErr) {
    CFRelease(dict);
    return status;
  }
  *outData = dict;
  return noErr;
}

OSStatus AUBase::RestoreState(CFPropertyListRef inData) {
  if (!inData || CFGetTypeID(inData) != CFDictionaryGetTypeID())
    return kAudioUnitErr_InvalidPropertyValue;
  CFDictionaryRef dict = static_cast<CFDictionaryRef>(inData);
  const StateKeys& keys = stateKeys();
  const AudioComponentDescription desc = GetComponentDescription();
  SInt32 version, type, subtype, manufacturer;
  if (!getNumber(dict, keys.version, version) || version != kClassInfoVersion ||
      !getNumber(dict, keys.type, type) || !getNumber(dict, keys.subtype, subtype) ||
      !getNumber(dict, keys.manufacturer, manufacturer) ||
      static_cast<UInt32>(type) != desc.componentType ||
      static_cast<UInt32>(subtype) != desc.componentSubType ||
      static_cast<UInt32>(manufacturer) != desc.componentManufacturer)
    return kAudioUnitErr_InvalidPropertyValue;

  CFTypeRef name = CFDictionaryGetValue(dict, keys.name);
  if (name && CFGetTypeID(name) != CFStringGetTypeID()) return kAudioUnitErr_InvalidPropertyValue;

  // Check every parameter record before applying any.
  CFTypeRef dataValue = CFDictionaryGetValue(dict, keys.data);
  const UInt8* bytes = nullptr;
  CFIndex records = 0;
  AUElement* global = mGlobal.GetElement(0);
  if (dataValue) {
    if (CFGetTypeID(dataValue) != CFDataGetTypeID()) return kAudioUnitErr_InvalidPropertyValue;
    CFDataRef data = static_cast<CFDataRef>(dataValue);
    const CFIndex length = CFDataGetLength(data);
    if (length % kParamRecordSize != 0) return kAudioUnitErr_InvalidPropertyValue;
    bytes = CFDataGetBytePtr(data);
    records = length / kParamRecordSize;
    for (CFIndex i = 0; i < records; ++i) {
      const UInt32 id = getU32(bytes + i * kParamRecordSize);
      const float value = std::bit_cast<float>(getU32(bytes + i * kParamRecordSize + 4));
      if (!global || !global->HasParameter(id) || !std::isfinite(value))
        return kAudioUnitErr_InvalidPropertyValue;
    }
  }
  for (CFIndex i = 0; i < records; ++i) {
    const UInt32 id = getU32(bytes + i * kParamRecordSize);
    const float value = std::bit_cast<float>(getU32(bytes + i * kParamRecordSize + 4));
    const OSStatus status = SetParameter(id, kAudioUnitScope_Global, 0, value, 0);
    if (status != noErr) return status;
  }
  if (name) {
    AUPreset preset{-1, static_cast<CFStringRef>(name)};
    SetAFactoryPresetAsCurrent(preset);
  }
  return noErr;
}

OSStatus AUBase::GetPresets(CFArrayRef*) const {
  return kAudioUnitErr_InvalidProperty;
}

OSStatus AUBase::NewFactoryPresetSet(const AUPreset&) {
  return kAudioUnitErr_InvalidProperty;
}

CFURLRef AUBase::CopyIconLocation() {
  return nullptr;
}

Float64 AUBase::GetLatency() {
  return 0.0;
}

Float64 AUBase::GetTailTime() {
  return 0.0;
}

bool AUBase::SupportsTail() {
  return false;
}

UInt32 AUBase::SupportedNumChannels(const AUChannelInfo** outInfo) {
  if (outInfo) *outInfo = nullptr;
  return 0;
}

std::unique_ptr<AUElement> AUBase::CreateElement(AudioUnitScope inScope, AudioUnitElement) {
  switch (inScope) {
    case kAudioUnitScope_Input:
      return std::make_unique<AUInputElement>(*this);
    case kAudioUnitScope_Output:
      return std::make_unique<AUOutputElement>(*this);
    default:
      return std::make_unique<AUElement>(*this);
  }
}

OSStatus AUBase::SetAudioChannelLayout(AudioUnitScope inScope, AudioUnitElement inElement,
                                       const AudioChannelLayout* inLayout) {
  if (!inLayout) return kAudioUnitErr_InvalidPropertyValue;
  return SafeGetIOElement(inScope, inElement).SetAudioChannelLayout(*inLayout);
}

UInt32 AUBase::GetChannelLayoutTags(AudioUnitScope inScope, AudioUnitElement inElement,
                                    AudioChannelLayoutTag* outLayoutTags) {
  return SafeGetIOElement(inScope, inElement).GetChannelLayoutTags(outLayoutTags);
}

UInt32 AUBase::GetAudioChannelLayout(AudioUnitScope inScope, AudioUnitElement inElement,
                                     AudioChannelLayout* outLayoutPtr, bool& outWritable) {
  return SafeGetIOElement(inScope, inElement).GetAudioChannelLayout(outLayoutPtr, outWritable);
}

OSStatus AUBase::RemoveAudioChannelLayout(AudioUnitScope inScope, AudioUnitElement inElement) {
  return SafeGetIOElement(inScope, inElement).RemoveAudioChannelLayout();
}

bool AUBase::ValidFormat(AudioUnitScope inScope, AudioUnitElement inElement,
                         const AudioStreamBasicDescription& inNewFormat) {
  if (!AUFormatIsConsistentPCM(inNewFormat)) return false;
  if (inElement != 0) return true;
  const AUChannelInfo* table = nullptr;
  const UInt32 count = SupportedNumChannels(&table);
  if (count == 0 || !table) return true;
  const auto channels = static_cast<SInt16>(inNewFormat.mChannelsPerFrame);
  for (UInt32 i = 0; i < count; ++i) {
    const SInt16 allowed =
        inScope == kAudioUnitScope_Input ? table[i].inChannels : table[i].outChannels;
    // A negative entry allows any count.
    if (allowed < 0 || allowed == channels) return true;
  }
  return false;
}

OSStatus AUBase::ChangeStreamFormat(AudioUnitScope inScope, AudioUnitElement inElement,
                                    const AudioStreamBasicDescription&,
                                    const AudioStreamBasicDescription& inNewFormat) {
  return SafeGetIOElement(inScope, inElement).SetStreamFormat(inNewFormat);
}

bool AUBase::StreamFormatWritable(AudioUnitScope, AudioUnitElement) {
  return !mInitialized;
}

OSStatus AUBase::setStreamFormat(AudioUnitScope inScope, AudioUnitElement inElement,
                                 const AudioStreamBasicDescription& format) {
  AUIOElement& element = SafeGetIOElement(inScope, inElement);
  if (!ValidFormat(inScope, inElement, format)) return kAudioUnitErr_FormatNotSupported;
  const AudioStreamBasicDescription previous = element.GetStreamFormat();
  if (std::memcmp(&previous, &format, sizeof format) == 0) return noErr;
  const OSStatus status = ChangeStreamFormat(inScope, inElement, previous, format);
  if (status != noErr) return status;
  // A unit that lets formats change while initialised gets buffers of the new shape.
  if (mInitialized) element.AllocateBuffer(mMaxFramesPerSlice);
  PropertyChanged(kAudioUnitProperty_StreamFormat, inScope, inElement);
  return noErr;
}

OSStatus AUBase::DoInitialize() {
  if (mInitialized) return noErr;
  return AUCatchStatus([&]() -> OSStatus {
    const OSStatus status = Initialize();
    if (status != noErr) return status;
    try {
      allocateBuffers();
    } catch (...) {
      deallocateBuffers();
      Cleanup();
      throw;
    }
    mInitialized = true;
    return noErr;
  });
}

void AUBase::DoCleanup() {
  if (!mInitialized) return;
  Cleanup();
  deallocateBuffers();
  mInitialized = false;
}

OSStatus AUBase::DoReset(AudioUnitScope inScope, AudioUnitElement inElement) {
  return AUCatchStatus([&] { return Reset(inScope, inElement); });
}

OSStatus AUBase::DispatchGetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                         AudioUnitElement inElement, UInt32* outDataSize,
                                         Boolean* outWritable) {
  return AUCatchStatus([&]() -> OSStatus {
    UInt32 size = 0;
    bool writable = false;
    const OSStatus status = GetPropertyInfo(inID, inScope, inElement, size, writable);
    if (status != noErr) return status;
    if (outDataSize) *outDataSize = size;
    if (outWritable) *outWritable = writable;
    return noErr;
  });
}

OSStatus AUBase::DispatchGetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                     AudioUnitElement inElement, void* outData,
                                     UInt32* ioDataSize) {
  if (!ioDataSize) return kAudio_ParamError;
  return AUCatchStatus([&]() -> OSStatus {
    UInt32 size = 0;
    bool writable = false;
    OSStatus status = GetPropertyInfo(inID, inScope, inElement, size, writable);
    if (status != noErr) return status;
    if (!outData) {
      *ioDataSize = size;
      return noErr;
    }
    if (*ioDataSize < size) return kAudioUnitErr_InvalidPropertyValue;
    status = GetProperty(inID, inScope, inElement, outData);
    if (status == noErr) *ioDataSize = size;
    return status;
  });
}

OSStatus AUBase::DispatchSetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                     AudioUnitElement inElement, const void* inData,
                                     UInt32 inDataSize) {
  return AUCatchStatus([&]() -> OSStatus {
    if (!inData) return RemovePropertyValue(inID, inScope, inElement);
    UInt32 size = 0;
    bool writable = false;
    const OSStatus status = GetPropertyInfo(inID, inScope, inElement, size, writable);
    if (status != noErr) return status;
    if (!writable) return kAudioUnitErr_PropertyNotWritable;
    // A channel layout's size is that of the stored one; a new one brings its own.
    if (inID == kAudioUnitProperty_AudioChannelLayout) size = AUChannelLayoutSize(0);
    if (inDataSize < size) return kAudioUnitErr_InvalidPropertyValue;
    return SetProperty(inID, inScope, inElement, inData, inDataSize);
  });
}

OSStatus AUBase::DoRender(AudioUnitRenderActionFlags& ioActionFlags,
                          const AudioTimeStamp& inTimeStamp, UInt32 inBusNumber,
                          UInt32 inNumberFrames, AudioBufferList& ioData) {
  if (!mInitialized) return kAudioUnitErr_Uninitialized;
  if (inNumberFrames > mMaxFramesPerSlice) return kAudioUnitErr_TooManyFramesToProcess;
  AUOutputElement* output = GetOutput(inBusNumber);
  if (!output) return kAudioUnitErr_InvalidElement;
  const AudioStreamBasicDescription& format = output->GetStreamFormat();
  const UInt32 bytes = inNumberFrames * format.mBytesPerFrame;
  if (ioData.mNumberBuffers != AUFormatBufferCount(format)) return kAudio_ParamError;
  for (UInt32 i = 0; i < ioData.mNumberBuffers; ++i)
    if (ioData.mBuffers[i].mData && ioData.mBuffers[i].mDataByteSize < bytes)
      return kAudio_ParamError;
  const OSStatus status = AUCatchStatus([&]() -> OSStatus {
    if (!output->PrepareBuffer(inNumberFrames)) return kAudioUnitErr_Uninitialized;
    return Render(ioActionFlags, inTimeStamp, inNumberFrames);
  });
  if (status != noErr) {
    mLastRenderError = status;
    return status;
  }
  const AudioBufferList* rendered = output->GetBufferList();
  for (UInt32 i = 0; i < ioData.mNumberBuffers; ++i) {
    AudioBuffer& dest = ioData.mBuffers[i];
    const AudioBuffer& src = rendered->mBuffers[i];
    if (!dest.mData)
      dest.mData = src.mData;
    else if (dest.mData != src.mData)
      std::memmove(dest.mData, src.mData, bytes);
    dest.mDataByteSize = bytes;
    dest.mNumberChannels = src.mNumberChannels;
  }
  return noErr;
}

OSStatus AUBase::AddPropertyListener(AudioUnitPropertyID inID, AudioUnitPropertyListenerProc inProc,
                                     void* inRefCon) {
  if (!inProc) return kAudio_ParamError;
  return AUCatchStatus([&]() -> OSStatus {
    std::lock_guard<std::recursive_mutex> lock(mListenerMutex);
    mListeners.push_back(Listener{inID, inProc, inRefCon});
    return noErr;
  });
}

OSStatus AUBase::RemovePropertyListener(AudioUnitPropertyID inID,
                                        AudioUnitPropertyListenerProc inProc, void* inRefCon) {
  std::lock_guard<std::recursive_mutex> lock(mListenerMutex);
  std::erase_if(mListeners, [&](const Listener& l) {
    return l.id == inID && l.proc == inProc && l.refCon == inRefCon;
  });
  return noErr;
}

void AUBase::PropertyChanged(AudioUnitPropertyID inID, AudioUnitScope inScope,
                             AudioUnitElement inElement) {
  std::lock_guard<std::recursive_mutex> lock(mListenerMutex);
  // By index: a listener may add or remove listeners while it runs.
  for (size_t i = 0; i < mListeners.size(); ++i) {
    const Listener l = mListeners[i];
    if (l.id == inID) l.proc(l.refCon, mComponentInstance, inID, inScope, inElement);
  }
}

AudioComponentDescription AUBase::GetComponentDescription() const {
  AudioComponentDescription desc{};
  AudioComponentGetDescription(AudioComponentInstanceGetComponent(mComponentInstance), &desc);
  return desc;
}

void AUBase::CreateElements() {
  if (mGlobal.GetNumberOfElements() < 1) mGlobal.SetNumberOfElements(1);
  if (mInputs.GetNumberOfElements() < mInitialInputs) mInputs.SetNumberOfElements(mInitialInputs);
  if (mOutputs.GetNumberOfElements() < mInitialOutputs)
    mOutputs.SetNumberOfElements(mInitialOutputs);
}

AUScope& AUBase::GetScope(AudioUnitScope inScope) {
  switch (inScope) {
    case kAudioUnitScope_Global:
      return mGlobal;
    case kAudioUnitScope_Input:
      return mInputs;
    case kAudioUnitScope_Output:
      return mOutputs;
    default:
      throw AUException(kAudioUnitErr_InvalidScope);
  }
}

AUElement* AUBase::GetElement(AudioUnitScope inScope, AudioUnitElement inElement) {
  switch (inScope) {
    case kAudioUnitScope_Global:
      return mGlobal.GetElement(inElement);
    case kAudioUnitScope_Input:
      return mInputs.GetElement(inElement);
    case kAudioUnitScope_Output:
      return mOutputs.GetElement(inElement);
    default:
      return nullptr;
  }
}

AUInputElement* AUBase::GetInput(AudioUnitElement inElement) {
  return dynamic_cast<AUInputElement*>(mInputs.GetElement(inElement));
}

AUOutputElement* AUBase::GetOutput(AudioUnitElement inElement) {
  return dynamic_cast<AUOutputElement*>(mOutputs.GetElement(inElement));
}

AUElement& AUBase::SafeGetElement(AudioUnitScope inScope, AudioUnitElement inElement) {
  AUElement* element = GetScope(inScope).GetElement(inElement);
  if (!element) throw AUException(kAudioUnitErr_InvalidElement);
  return *element;
}

AUIOElement& AUBase::SafeGetIOElement(AudioUnitScope inScope, AudioUnitElement inElement) {
  AUIOElement* element = GetScope(inScope).GetIOElement(inElement);
  if (!element) throw AUException(kAudioUnitErr_InvalidElement);
  return *element;
}

void AUBase::SetNumberOfElements(AudioUnitScope inScope, UInt32 inCount) {
  if (inScope == kAudioUnitScope_Global && inCount != 1)
    throw AUException(kAudioUnitErr_InvalidScope);
  GetScope(inScope).SetNumberOfElements(inCount);
  if (mInitialized) allocateBuffers();
}

void AUBase::SetAFactoryPresetAsCurrent(const AUPreset& inPreset) {
  CFRetain(inPreset.presetName);
  CFStringRef replaced;
  {
    std::lock_guard<std::mutex> lock(mPresetMutex);
    replaced = mCurrentPreset.presetName;
    mCurrentPreset = inPreset;
  }
  // The old name may be the last reference: released outside the lock.
  CFRelease(replaced);
}

AUPreset AUBase::CopyCurrentPreset() const {
  std::lock_guard<std::mutex> lock(mPresetMutex);
  AUPreset preset = mCurrentPreset;
  CFRetain(preset.presetName);
  return preset;
}

OSStatus AUBase::CallHostBeatAndTempo(Float64* outCurrentBeat, Float64* outCurrentTempo) const {
  if (!mHostCallbacks.beatAndTempoProc) return kAudioUnitErr_InvalidProperty;
  return mHostCallbacks.beatAndTempoProc(mHostCallbacks.hostUserData, outCurrentBeat,
                                         outCurrentTempo);
}

void AUBase::allocateBuffers() {
  for (AUScope* scope : {&mInputs, &mOutputs})
    for (UInt32 i = 0; i < scope->GetNumberOfElements(); ++i)
      if (AUIOElement* e = scope->GetIOElement(i)) e->AllocateBuffer(mMaxFramesPerSlice);
}

void AUBase::deallocateBuffers() {
  for (AUScope* scope : {&mInputs, &mOutputs})
    for (UInt32 i = 0; i < scope->GetNumberOfElements(); ++i)
      if (AUIOElement* e = scope->GetIOElement(i)) e->DeallocateBuffer();
}
