#include "CAudioWrapperAU.h"

#include <cmath>
#include <cstring>

#include "AUEventListener.h"
#include "CAudioInterfaceBaseConnectorAU.h"
#include "CAudioWrapperAUElements.h"
#include "CAudioWrapperAUTables.h"
#include "CFBundle.h"
#include "CFData.h"
#include "CLog.h"
#include "CSystem.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/Audio/AU/CAudioWrapperAU";
// Most channel pointers one bus hands the instance.
constexpr UInt32 kMaxBusBuffers = 32;

bool isFloatPCM(const AudioStreamBasicDescription& f) {
  return f.mFormatID == kAudioFormatLinearPCM && (f.mFormatFlags & kAudioFormatFlagIsFloat) &&
         !(f.mFormatFlags & kAudioFormatFlagIsBigEndian) &&
         (f.mBitsPerChannel == 32 || f.mBitsPerChannel == 64);
}

bool isInterleaved(const AudioStreamBasicDescription& f) {
  return !(f.mFormatFlags & kAudioFormatFlagIsNonInterleaved);
}

void logError(CError* e) {
  if (!e) return;
  CError::log(e);
  CError::free(e);
}

}  // namespace

CAudioWrapperAU::CAudioWrapperAU(AudioComponentInstance instance)
    : AUMIDIEffectBase(instance, false) {
  CError* e = init();
  if (e) {
    e = ZUN_LOCATION(kPath, e, CString());
    CSystem::showErrorBox(e);
    return;
  }
  m_baseConnector = dynamic_cast<CAudioInterfaceBaseConnectorAU*>(getBaseConnector());
  if (!m_baseConnector) {
    CConsole::print("AUBaseConnector is NULL!", true);
    return;
  }
  m_baseConnector->setAudioUnit(instance);

  CStringList names;
  int32_t current = -1;
  if (CAudioParamRegistry* registry = getParamRegistry())
    registry->getPresetNames(true, names, current);
  for (int32_t i = 0; i < names.count(); ++i) {
    CString prefix, rest;
    splitNamePrefix(names.at(i), prefix, rest);
    AUPreset preset{i, rest.toCFString()};
    m_presets.add(preset);
  }

  buildAUChannelTable(getInternalChannelCount(), isSymmetricIo(), m_channelInfo);
  CreateElements();
  Globals().GetElement(0)->UseIndexedParameters(UInt32(hostParamCount()));
  for (int32_t i = 0; i < hostParamCount(); ++i) mirrorHostParam(uint32_t(i));
  startHandOver();
  if (usesSidechain()) SetNumberOfElements(kAudioUnitScope_Input, 2);
  AddPropertyListener(kAudioUnitProperty_ContextName, &CAudioWrapperAU::contextNameChanged, this);
  postInit();
  m_ready = true;
}

CAudioWrapperAU::~CAudioWrapperAU() {
  endHandOver();
  endLatencyAnnouncements();
  if (m_ready)
    RemovePropertyListener(kAudioUnitProperty_ContextName, &CAudioWrapperAU::contextNameChanged,
                           this);
  if (m_baseConnector) m_baseConnector->setAudioUnit(nullptr);
  for (AUPreset& preset : m_presets)
    if (preset.presetName) CFRelease(preset.presetName);
  m_presets.clear();
}

void CAudioWrapperAU::PostConstructor() {
  if (!m_ready) throw AUException(kAudioUnitErr_FailedInitialization);
  AUMIDIEffectBase::PostConstructor();
}

void CAudioWrapperAU::contextNameChanged(void* refCon, AudioUnit, AudioUnitPropertyID id,
                                         AudioUnitScope, AudioUnitElement) {
  if (id != kAudioUnitProperty_ContextName) return;
  auto* self = static_cast<CAudioWrapperAU*>(refCon);
  if (CFStringRef name = self->GetContextName()) self->setTrackName(CSystem::fromCFString(name));
}

// --- Host parameters ----------------------------------------------------------------------------

int32_t CAudioWrapperAU::hostParamCount() const {
  CAudioExtParamList* list = getExtParamList();
  return list ? list->count() : 0;
}

CAudioExtParam* CAudioWrapperAU::hostParam(AudioUnitParameterID id) const {
  // Compared unsigned: no id reaches outside the list.
  if (id >= uint32_t(hostParamCount())) return nullptr;
  return getExtParamList()->at(int32_t(id));
}

void CAudioWrapperAU::notifyHost(AudioUnitEventType type, uint32_t id) {
  // One record per call: notifications come from several threads.
  AudioUnitEvent event{};
  event.mEventType = type;
  event.mArgument.mParameter =
      AudioUnitParameter{GetComponentInstance(), id, kAudioUnitScope_Global, 0};
  AUEventListenerNotify(nullptr, nullptr, &event);
}

void CAudioWrapperAU::mirrorHostParam(uint32_t index) {
  // The SDK's class-info state saves and restores the global element's values: they
  // mirror the host parameters.
  AUElement* global = Globals().GetElement(0);
  CAudioExtParam* param = hostParam(index);
  if (global && param && global->HasParameter(index))
    global->SetParameter(index, AudioUnitParameterValue(param->normalizedValue()));
}

void CAudioWrapperAU::hostParamValueChanged(uint32_t index) {
  mirrorHostParam(index);
  if (!isInitialised()) return;
  notifyHost(kAudioUnitEvent_ParameterValueChange, index);
}

void CAudioWrapperAU::onProgramChanged(const CAudioParamRegistryUpdate*) {}

void CAudioWrapperAU::hostBeginGesture(uint32_t hostIndex) {
  notifyHost(kAudioUnitEvent_BeginParameterChangeGesture, hostIndex);
}

void CAudioWrapperAU::hostEndGesture(uint32_t hostIndex) {
  notifyHost(kAudioUnitEvent_EndParameterChangeGesture, hostIndex);
}

OSStatus CAudioWrapperAU::GetParameter(AudioUnitParameterID id, AudioUnitScope scope,
                                       AudioUnitElement element,
                                       AudioUnitParameterValue& outValue) {
  if (scope != kAudioUnitScope_Global)
    return AUMIDIEffectBase::GetParameter(id, scope, element, outValue);
  CAudioExtParam* param = hostParam(id);
  if (!param) {
    outValue = 0.0f;
    return kAudioUnitErr_InvalidParameter;
  }
  outValue = AudioUnitParameterValue(param->normalizedValue());
  return noErr;
}

OSStatus CAudioWrapperAU::SetParameter(AudioUnitParameterID id, AudioUnitScope scope,
                                       AudioUnitElement element, AudioUnitParameterValue value,
                                       UInt32 bufferOffset) {
  if (scope != kAudioUnitScope_Global)
    return AUMIDIEffectBase::SetParameter(id, scope, element, value, bufferOffset);
  CAudioExtParam* param = hostParam(id);
  if (!param) return kAudioUnitErr_InvalidParameter;
  if (handOverHostParam(id, value)) return noErr;
  dropHandedHostParam(id);
  setHostParamNow(id, value);
  applyBeforeAudio();
  return noErr;
}

OSStatus CAudioWrapperAU::GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id,
                                           AudioUnitParameterInfo& outInfo) {
  CAudioExtParam* param = scope == kAudioUnitScope_Global ? hostParam(id) : nullptr;
  if (!param) return kAudioUnitErr_InvalidParameter;
  std::memset(&outInfo, 0, sizeof outInfo);
  outInfo.flags = kAudioUnitParameterFlag_IsWritable | kAudioUnitParameterFlag_IsReadable |
                  kAudioUnitParameterFlag_HasCFNameString |
                  kAudioUnitParameterFlag_ValuesHaveStrings | kAudioUnitParameterFlag_CFNameRelease;
  outInfo.cfNameString = param->hostName().toCFString();
  outInfo.unit = kAudioUnitParameterUnit_CustomUnit;
  outInfo.unitName = param->getLabel().toCFString();
  outInfo.clumpID = 0;
  outInfo.minValue = 0.0f;
  outInfo.maxValue = 1.0f;
  outInfo.defaultValue = AudioUnitParameterValue(param->getNormalizedDefault());
  return noErr;
}

// --- Properties ----------------------------------------------------------------------------------

OSStatus CAudioWrapperAU::GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope,
                                          AudioUnitElement element, UInt32& outDataSize,
                                          bool& outWritable) {
  if (scope == kAudioUnitScope_Global && m_ready) {
    switch (id) {
      case kAudioUnitProperty_CocoaUI:
        outDataSize = sizeof(AudioUnitCocoaViewInfo);
        outWritable = false;
        return noErr;
      case kAudioUnitProperty_ParameterStringFromValue:
        outDataSize = sizeof(AudioUnitParameterStringFromValue);
        outWritable = false;
        return noErr;
      case kAudioUnitProperty_ParameterValueFromString:
        outDataSize = sizeof(AudioUnitParameterValueFromString);
        outWritable = false;
        return noErr;
      case kAudioUnitProperty_ParameterIDName:
        outDataSize = sizeof(AudioUnitParameterIDName);
        outWritable = false;
        return noErr;
      case kAudioUnitProperty_OfflineRender:
        outDataSize = 4;
        outWritable = true;
        return noErr;
      case CAudioInterfaceBaseConnectorAU::kPropWindowGeometry:
        outDataSize = 12;
        outWritable = false;
        return noErr;
      default:
        break;
    }
    OSStatus status = noErr;
    if (id >= CAudioInterfaceBaseConnectorAU::kFirstCustomProperty && m_baseConnector &&
        m_baseConnector->getPropertyInfo(id, element, outDataSize, outWritable, status))
      return status;
  }
  return AUMIDIEffectBase::GetPropertyInfo(id, scope, element, outDataSize, outWritable);
}

OSStatus CAudioWrapperAU::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope,
                                      AudioUnitElement element, void* outData) {
  if (scope == kAudioUnitScope_Global && m_ready) {
    switch (id) {
      case kAudioUnitProperty_CocoaUI: {
        CObject* project = getProject();
        CFBundleRef bundle =
            project ? CSystem::getBundle(project->getAttrString("bundle-id")) : nullptr;
        CFURLRef url = bundle ? CFBundleCopyBundleURL(bundle) : nullptr;
        if (!url) return kAudio_FileNotFoundError;
        AudioUnitCocoaViewInfo info{
            url, {CFStringCreateWithCString(nullptr, kViewFactoryClass, kCFStringEncodingUTF8)}};
        std::memcpy(outData, &info, sizeof info);
        return noErr;
      }
      case kAudioUnitProperty_ParameterStringFromValue: {
        auto* request = static_cast<AudioUnitParameterStringFromValue*>(outData);
        CAudioExtParam* param = hostParam(request->inParamID);
        if (!param) return kAudioUnitErr_InvalidPropertyValue;
        // Without a value the host asks for the text of the current one.
        const double value =
            request->inValue ? double(*request->inValue) : param->normalizedValue();
        request->outString = param->valueToText(value).toCFString();
        return noErr;
      }
      case kAudioUnitProperty_ParameterValueFromString: {
        auto* request = static_cast<AudioUnitParameterValueFromString*>(outData);
        CAudioExtParam* param = hostParam(request->inParamID);
        if (!param || !request->inString) return kAudioUnitErr_InvalidPropertyValue;
        bool read = false;
        const double value = param->textToValue(CSystem::fromCFString(request->inString), &read);
        // A text that reads as no value is refused; the host keeps the value it has.
        if (!read) return kAudioUnitErr_InvalidPropertyValue;
        request->outValue = AudioUnitParameterValue(value);
        return noErr;
      }
      case kAudioUnitProperty_ParameterIDName: {
        auto* request = static_cast<AudioUnitParameterIDName*>(outData);
        CAudioExtParam* param = hostParam(request->inID);
        if (!param) return kAudioUnitErr_InvalidPropertyValue;
        // The name the editor shows where it fits, else the host name, cut when even that
        // is too long.
        const int32_t room = request->inDesiredLength;
        CString name = param->getVisualName();
        if (room >= 0 && name.length() > room) {
          name = param->hostName();
          if (name.length() > room) name = name.substring(0, room);
        }
        request->outName = name.toCFString();
        return noErr;
      }
      case CAudioInterfaceBaseConnectorAU::kPropWindowGeometry: {
        updateWindowSize();
        const double scaled = getStoredUIScale() * 1000000.0;
        const int32_t geometry[3] = {
            getWindowWidth(), getWindowHeight(),
            int32_t(scaled < 0 ? -std::floor(-scaled + 0.5) : std::floor(scaled + 0.5))};
        std::memcpy(outData, geometry, sizeof geometry);
        return noErr;
      }
      default:
        break;
    }
    OSStatus status = noErr;
    if (id >= CAudioInterfaceBaseConnectorAU::kFirstCustomProperty && m_baseConnector &&
        m_baseConnector->getProperty(id, element, outData, status))
      return status;
  }
  return AUMIDIEffectBase::GetProperty(id, scope, element, outData);
}

OSStatus CAudioWrapperAU::SetProperty(AudioUnitPropertyID id, AudioUnitScope scope,
                                      AudioUnitElement element, const void* inData,
                                      UInt32 inDataSize) {
  if (scope == kAudioUnitScope_Global && m_ready) {
    if (id == kAudioUnitProperty_OfflineRender) {
      if (inDataSize != 4) return kAudioUnitErr_InvalidPropertyValue;
      UInt32 on = 0;
      std::memcpy(&on, inData, 4);
      setOffline(on != 0);
      return noErr;
    }
    OSStatus status = noErr;
    if (id >= CAudioInterfaceBaseConnectorAU::kFirstCustomProperty && m_baseConnector &&
        m_baseConnector->setProperty(id, element, inData, inDataSize, status)) {
      // What the editor changed before audio is in the graph from the first sample, as a
      // parameter the host sets.
      applyBeforeAudio();
      return status;
    }
  }
  return AUMIDIEffectBase::SetProperty(id, scope, element, inData, inDataSize);
}

// --- Formats, initialisation and reset
// -------------------------------------------------------------

UInt32 CAudioWrapperAU::Version() {
  return getVersionNumber();
}

bool CAudioWrapperAU::ValidFormat(AudioUnitScope scope, AudioUnitElement element,
                                  const AudioStreamBasicDescription& format) {
  if (!AUMIDIEffectBase::ValidFormat(scope, element, format)) return false;
  if (scope != kAudioUnitScope_Input && scope != kAudioUnitScope_Output) return true;
  // Each bus feeds fixed per-channel arrays of the instance.
  const UInt32 capacity =
      scope == kAudioUnitScope_Input && element == 1
          ? 2u
          : UInt32(getInternalChannelCount() > 0 ? getInternalChannelCount() : 0);
  return format.mChannelsPerFrame <= capacity;
}

OSStatus CAudioWrapperAU::Initialize() {
  OSStatus status = AUMIDIEffectBase::Initialize();
  if (status != noErr) return status;
  setMaxFrames(GetMaxFramesPerSlice());
  settleHandOver();
  deactivate();
  AUIOElement* input = GetInput(0);
  AUIOElement* output = GetOutput(0);
  if (!input || !output) return kAudioUnitErr_InvalidElement;
  const AudioStreamBasicDescription& in = input->GetStreamFormat();
  const AudioStreamBasicDescription& out = output->GetStreamFormat();
  if (!isFloatPCM(in) || !isFloatPCM(out)) return kAudioUnitErr_FormatNotSupported;
  // Counts past the instance's buffers are refused here too, whoever set them.
  const UInt32 capacity = UInt32(getInternalChannelCount() > 0 ? getInternalChannelCount() : 0);
  if (in.mChannelsPerFrame > capacity || out.mChannelsPerFrame > capacity)
    return kAudioUnitErr_FormatNotSupported;
  setSampleRate(GetSampleRate());
  if (!usesSidechain()) {
    if (!setInputFormat(int32_t(in.mChannelsPerFrame), in.mBitsPerChannel == 64, isInterleaved(in),
                        0, false, false))
      return kAudioUnitErr_FormatNotSupported;
  } else {
    updateSideChainFormat(false);
  }
  if (!setOutputFormat(int32_t(out.mChannelsPerFrame), out.mBitsPerChannel == 64,
                       isInterleaved(out)))
    return kAudioUnitErr_FormatNotSupported;
  activate();
  return noErr;
}

void CAudioWrapperAU::Cleanup() {
  // The thread that rendered stays the render thread: a host gives the automation of the
  // block it starts with on it, before that block. A thread made later never carries its
  // serial.
  AUMIDIEffectBase::Cleanup();
}

void CAudioWrapperAU::updateSideChainFormat(bool reactivate) {
  AUIOElement* input = GetInput(0);
  if (!input) throw AUException(kAudioUnitErr_InvalidElement);
  const AudioStreamBasicDescription& main = input->GetStreamFormat();
  AUInputElement* side = GetInput(1);
  const bool withSide = side && side->IsActive() && isFloatPCM(side->GetStreamFormat()) &&
                        side->GetStreamFormat().mChannelsPerFrame <= 2;
  const int32_t before = getSidechainChannelCount() + getInputChannelCount();
  const int32_t beforeSide = getSidechainChannelCount();
  bool ok;
  if (withSide) {
    const AudioStreamBasicDescription& sf = side->GetStreamFormat();
    ok = setInputFormat(int32_t(main.mChannelsPerFrame), main.mBitsPerChannel == 64,
                        isInterleaved(main), int32_t(sf.mChannelsPerFrame),
                        sf.mBitsPerChannel == 64, isInterleaved(sf));
  } else {
    ok = setInputFormat(int32_t(main.mChannelsPerFrame), main.mBitsPerChannel == 64,
                        isInterleaved(main), 0, false, false);
  }
  if (!ok) throw AUException(kAudioUnitErr_FormatNotSupported);
  const bool changed = before != getSidechainChannelCount() + getInputChannelCount() ||
                       beforeSide != getSidechainChannelCount();
  if (reactivate && changed) {
    deactivate();
    activate();
  }
}

OSStatus CAudioWrapperAU::Reset(AudioUnitScope scope, AudioUnitElement element) {
  settleHandOver();
  if (scope == kAudioUnitScope_Global) {
    deactivate();
    activate();
  }
  return AUMIDIEffectBase::Reset(scope, element);
}

// --- Render -------------------------------------------------------------------------------------

OSStatus CAudioWrapperAU::Render(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& timeStamp,
                                 UInt32 frames) {
  if (useHostBpm) {
    Float64 beat = 0, tempo = 0;
    if (CallHostBeatAndTempo(&beat, &tempo) == noErr) setHostTempo(tempo);
  }
  m_renderTimeStamp = &timeStamp;
  const OSStatus status = AUMIDIEffectBase::Render(flags, timeStamp, frames);
  m_renderTimeStamp = nullptr;
  return status;
}

OSStatus CAudioWrapperAU::ProcessBufferLists(AudioUnitRenderActionFlags&, const AudioBufferList& in,
                                             AudioBufferList& out, UInt32 frames) {
  const void* sideChannels[2] = {nullptr, nullptr};
  if (usesSidechain()) {
    updateSideChainFormat(true);
    if (getSidechainChannelCount() > 0) {
      AUInputElement* side = GetInput(1);
      if (!side) return kAudioUnitErr_InvalidElement;
      AudioUnitRenderActionFlags sideFlags = 0;
      AudioTimeStamp stamp = m_renderTimeStamp ? *m_renderTimeStamp : AudioTimeStamp{};
      const OSStatus status = side->PullInput(sideFlags, stamp, 1, frames);
      if (status != noErr) return status;
      const AudioBufferList* list = side->GetBufferList();
      if (!list) return -1;
      for (UInt32 b = 0; b < list->mNumberBuffers && b < 2; ++b)
        sideChannels[b] = list->mBuffers[b].mData;
    }
  }
  setSidechainBuffers(sideChannels);
  // The pointers live on the stack: nothing is allocated while rendering.
  const void* inputs[kMaxBusBuffers] = {};
  void* outputs[kMaxBusBuffers] = {};
  for (UInt32 b = 0; b < in.mNumberBuffers && b < kMaxBusBuffers; ++b)
    inputs[b] = in.mBuffers[b].mData;
  for (UInt32 b = 0; b < out.mNumberBuffers && b < kMaxBusBuffers; ++b)
    outputs[b] = out.mBuffers[b].mData;
  process(inputs, outputs, int32_t(frames));
  setSidechainBuffers(nullptr);
  postHandOver();
  // The host's listeners hear of it away from the render thread.
  if (latencyChanged.load(std::memory_order_relaxed) != 0) requestLatencyAnnouncement();
  return noErr;
}

OSStatus CAudioWrapperAU::HandleMidiEvent(UInt8 status, UInt8 channel, UInt8 data1, UInt8 data2,
                                          UInt32 startFrame) {
  CAudioWrapperEvent event;
  event.frame = int32_t(startFrame);
  event.type = CAudioWrapperEvent::kMidi;
  event.midi = CAudioWrapperEvent::CMidi{status, channel, data1, data2};
  queueEvent(event);
  return noErr;
}

void CAudioWrapperAU::SetBypassEffect(bool flag) {
  AUMIDIEffectBase::SetBypassEffect(flag);
}

// --- State and presets
// ------------------------------------------------------------------------------

OSStatus CAudioWrapperAU::SaveState(CFPropertyListRef* outData) {
  settleHandOver();
  OSStatus status = AUMIDIEffectBase::SaveState(outData);
  if (status != noErr) return status;
  CByteBuffer blob;
  if (CError* e = saveState(blob, true, false)) {
    CError::free(e);
    return noErr;
  }
  if (blob.size() == 0) return noErr;
  CFDataRef data = CFDataCreate(nullptr, blob.data(), CFIndex(blob.size()));
  CFStringRef key = CFStringCreateWithCString(nullptr, kStateKey, kCFStringEncodingUTF8);
  if (data && key)
    CFDictionarySetValue(const_cast<CFMutableDictionaryRef>(static_cast<CFDictionaryRef>(*outData)),
                         key, data);
  if (data) CFRelease(data);
  if (key) CFRelease(key);
  return noErr;
}

OSStatus CAudioWrapperAU::RestoreState(CFPropertyListRef inData) {
  settleHandOver();
  // The instance's own state is checked before the class info applies anything, so a
  // state that cannot be restored whole is refused and the current one stays.
  CFDataRef data = nullptr;
  if (inData && CFGetTypeID(inData) == CFDictionaryGetTypeID()) {
    CFStringRef key = CFStringCreateWithCString(nullptr, kStateKey, kCFStringEncodingUTF8);
    const void* value =
        key ? CFDictionaryGetValue(static_cast<CFDictionaryRef>(inData), key) : nullptr;
    if (key) CFRelease(key);
    if (value && CFGetTypeID(value) != CFDataGetTypeID()) {
      logError(CError::make(nullptr, CString(kPath), __LINE__, CString(),
                            CString("@zunstr_CAudioWrapperAU_RestoreState_NotData Plug-in state is "
                                    "not a data item.")));
      return kAudioUnitErr_InvalidPropertyValue;
    }
    data = static_cast<CFDataRef>(value);
  }
  if (data) {
    if (CError* e = checkState(CFDataGetBytePtr(data), size_t(CFDataGetLength(data)), true, false)) {
      logError(e);
      return kAudioUnitErr_InvalidPropertyValue;
    }
  }
  // Every parameter the state gives, and its own settings, go into the graph in one pass.
  CBeforeAudioBatch batch(*this);
  // The class info's parameters are set here, before the instance's own settings.
  CInPlace inPlace(*this);
  OSStatus status = AUMIDIEffectBase::RestoreState(inData);
  if (status != noErr || !data) return status;
  if (CError* e = restoreState(CFDataGetBytePtr(data), size_t(CFDataGetLength(data)), true, false)) {
    logError(e);
    return kAudioUnitErr_InvalidPropertyValue;
  }
  return noErr;
}

OSStatus CAudioWrapperAU::GetPresets(CFArrayRef* outData) const {
  if (!outData) return noErr;
  CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, nullptr);
  if (!array) return kAudio_MemFullError;
  for (const AUPreset& preset : m_presets) CFArrayAppendValue(array, &preset);
  *outData = array;
  return noErr;
}

OSStatus CAudioWrapperAU::NewFactoryPresetSet(const AUPreset& preset) {
  settleHandOver();
  if (preset.presetNumber < 0 || preset.presetNumber >= m_presets.count())
    return kAudioUnitErr_InvalidParameter;
  // Before audio, what the preset sets goes into the graph in one pass.
  CBeforeAudioBatch batch(*this);
  if (CAudioParamRegistry* registry = getParamRegistry())
    registry->activateFactoryPreset(preset.presetNumber);
  SetAFactoryPresetAsCurrent(m_presets[preset.presetNumber]);
  return noErr;
}

// --- Fixed answers
// ------------------------------------------------------------------------------------

CFURLRef CAudioWrapperAU::CopyIconLocation() {
  return nullptr;
}

void CAudioWrapperAU::notifyLatency() {
  if (takeLatencyChanged()) PropertyChanged(kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0);
}

Float64 CAudioWrapperAU::GetLatency() {
  acknowledgeLatencyChange();
  CAudioEnv* env = getEnv();
  if (!env) return 0.0;
  int32_t samples = 0;
  {
    CSpinLockGuard guard(env->spinLock);
    samples = __atomic_load_n(&env->latency, __ATOMIC_ACQUIRE);
  }
  const Float64 rate = GetSampleRate();
  return rate > 0 ? samples / rate : 0.0;
}

Float64 CAudioWrapperAU::GetTailTime() {
  return getTailSeconds();
}

bool CAudioWrapperAU::SupportsTail() {
  return getHasTail();
}

UInt32 CAudioWrapperAU::SupportedNumChannels(const AUChannelInfo** outInfo) {
  if (outInfo) *outInfo = m_channelInfo.isEmpty() ? nullptr : m_channelInfo.begin();
  return UInt32(m_channelInfo.count());
}

std::unique_ptr<AUElement> CAudioWrapperAU::CreateElement(AudioUnitScope scope,
                                                          AudioUnitElement element) {
  if (scope == kAudioUnitScope_Input)
    return std::make_unique<CAudioWrapperAUInputElement>(
        *this, element == 1 ? 2 : getInternalChannelCount());
  if (scope == kAudioUnitScope_Output)
    return std::make_unique<CAudioWrapperAUOutputElement>(*this, getInternalChannelCount());
  return AUMIDIEffectBase::CreateElement(scope, element);
}

OSStatus CAudioWrapperAU::SetAudioChannelLayout(AudioUnitScope scope, AudioUnitElement element,
                                                const AudioChannelLayout* layout) {
  if (scope == kAudioUnitScope_Input && element == 0 && layout &&
      AUChannelLayoutNumberChannels(*layout) < 1)
    return kAudioUnitErr_InvalidPropertyValue;
  const OSStatus status = AUMIDIEffectBase::SetAudioChannelLayout(scope, element, layout);
  // Names follow only a layout the bus took, and never more than the bus has channels.
  if (scope != kAudioUnitScope_Input || status != noErr || !layout || element > 1) return status;
  const int32_t capacity = element == 1 ? 2 : getInternalChannelCount();
  CStringList names;
  channelNamesOfLayout(*layout, capacity, names);
  pthread_mutex_lock(getRoutingMutex());
  if (element == 0) {
    CStringList side = sidechainLabels;
    setHostChannelLabels(names, sidechainLabelsSet ? &side : nullptr);
  } else {
    CStringList main = mainInputLabels;
    setHostChannelLabels(main, &names);
  }
  pthread_mutex_unlock(getRoutingMutex());
  return status;
}

}  // namespace zun
