#include "AudioComponent.h"

#include <bit>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
#include <vector>

struct AudioComponentRecord {
  AudioComponentDescription desc;
  CFStringRef name;
  UInt32 version;
  AudioComponentFactoryFunction factory;  // one of these two
  ComponentRoutine entry;
};

struct ComponentInstanceRecord {
  AudioComponent component;
  AudioComponentPlugInInterface* plugIn;  // opened through a factory
  void* storage;                          // opened through an entry point
};

namespace {

struct Registry {
  std::mutex mutex;
  std::vector<std::unique_ptr<AudioComponentRecord>> components;
  ~Registry() {
    for (auto& c : components) CFRelease(c->name);
  }
};

Registry& registry() {
  static Registry r;
  return r;
}

AudioComponent add(const AudioComponentDescription* desc, CFStringRef name, UInt32 version,
                   AudioComponentFactoryFunction factory, ComponentRoutine entry) {
  if (!desc || (!factory && !entry)) return nullptr;
  auto record = std::unique_ptr<AudioComponentRecord>(new (std::nothrow) AudioComponentRecord{
      *desc, static_cast<CFStringRef>(CFRetain(name)), version, factory, entry});
  if (!record) {
    CFRelease(name);
    return nullptr;
  }
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.components.push_back(std::move(record));
  return r.components.back().get();
}

bool matches(UInt32 wanted, UInt32 actual) {
  return wanted == 0 || wanted == actual;
}

template <typename T>
uintptr_t word(T value) {
  if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<uintptr_t>(value);
  } else if constexpr (std::is_same_v<T, float>) {
    return std::bit_cast<uint32_t>(value);
  } else {
    return static_cast<uintptr_t>(value);
  }
}

// Calls the unit's method for selector with its exact type, through the plug-in
// interface or the entry point.
template <typename Method, typename... Args>
OSStatus callUnit(AudioUnit unit, SInt16 selector, Args... args) {
  if (!unit) return kAudio_ParamError;
  if (unit->plugIn) {
    AudioComponentMethod method = unit->plugIn->Lookup(selector);
    if (!method) return kAudio_UnimplementedError;
    return reinterpret_cast<Method>(method)(unit->plugIn, args...);
  }
  ComponentParameters p{};
  p.what = selector;
  p.paramSize = static_cast<UInt8>(sizeof...(Args) * sizeof(uintptr_t));
  size_t i = 0;
  ((p.params[i++] = word(args)), ...);
  return unit->component->entry(&p, unit->storage);
}

}  // namespace

void SetComponentInstanceStorage(ComponentInstance instance, void* storage) {
  if (instance) instance->storage = storage;
}

void* GetComponentInstanceStorage(ComponentInstance instance) {
  return instance ? instance->storage : nullptr;
}

AudioComponent AudioComponentRegister(const AudioComponentDescription* inDesc, CFStringRef inName,
                                      UInt32 inVersion, AudioComponentFactoryFunction inFactory) {
  return inFactory ? add(inDesc, inName, inVersion, inFactory, nullptr) : nullptr;
}

Component RegisterComponent(const ComponentDescription* inDesc, ComponentRoutine inEntry,
                            CFStringRef inName) {
  return inEntry ? add(inDesc, inName, 0, nullptr, inEntry) : nullptr;
}

AudioComponent AudioComponentFindNext(AudioComponent inComponent,
                                      const AudioComponentDescription* inDesc) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  bool passed = inComponent == nullptr;
  for (auto& c : r.components) {
    if (!passed) {
      passed = c.get() == inComponent;
      continue;
    }
    if (!inDesc || (matches(inDesc->componentType, c->desc.componentType) &&
                    matches(inDesc->componentSubType, c->desc.componentSubType) &&
                    matches(inDesc->componentManufacturer, c->desc.componentManufacturer)))
      return c.get();
  }
  return nullptr;
}

OSStatus AudioComponentGetDescription(AudioComponent inComponent,
                                      AudioComponentDescription* outDesc) {
  if (!inComponent || !outDesc) return kAudio_ParamError;
  *outDesc = inComponent->desc;
  return noErr;
}

AudioComponent AudioComponentInstanceGetComponent(AudioComponentInstance inInstance) {
  return inInstance ? inInstance->component : nullptr;
}

OSStatus AudioComponentInstanceNew(AudioComponent inComponent,
                                   AudioComponentInstance* outInstance) {
  if (!inComponent || !outInstance) return kAudio_ParamError;
  *outInstance = nullptr;
  auto* instance = new (std::nothrow) ComponentInstanceRecord{inComponent, nullptr, nullptr};
  if (!instance) return kAudio_MemFullError;
  OSStatus status;
  if (inComponent->factory) {
    instance->plugIn = inComponent->factory(&inComponent->desc);
    if (!instance->plugIn) {
      delete instance;
      return kAudio_MemFullError;
    }
    status = instance->plugIn->Open(instance->plugIn, instance);
    if (status != noErr) instance->plugIn->Close(instance->plugIn);
  } else {
    ComponentParameters p{};
    p.what = kComponentOpenSelect;
    p.paramSize = sizeof(uintptr_t);
    p.params[0] = word(instance);
    status = inComponent->entry(&p, nullptr);
    if (status != noErr && instance->storage) {
      p = ComponentParameters{};
      p.what = kComponentCloseSelect;
      p.paramSize = sizeof(uintptr_t);
      p.params[0] = word(instance);
      inComponent->entry(&p, instance->storage);
    }
  }
  if (status != noErr) {
    delete instance;
    return status;
  }
  *outInstance = instance;
  return noErr;
}

OSStatus AudioComponentInstanceDispose(AudioComponentInstance inInstance) {
  if (!inInstance) return kAudio_ParamError;
  OSStatus status;
  if (inInstance->plugIn) {
    status = inInstance->plugIn->Close(inInstance->plugIn);
  } else {
    ComponentParameters p{};
    p.what = kComponentCloseSelect;
    p.paramSize = sizeof(uintptr_t);
    p.params[0] = word(inInstance);
    status = inInstance->component->entry(&p, inInstance->storage);
  }
  delete inInstance;
  return status;
}

OSStatus OpenAComponent(Component inComponent, ComponentInstance* outInstance) {
  return AudioComponentInstanceNew(inComponent, outInstance);
}

OSStatus CloseComponent(ComponentInstance inInstance) {
  return AudioComponentInstanceDispose(inInstance);
}

OSStatus AudioUnitInitialize(AudioUnit inUnit) {
  return callUnit<AudioUnitInitializeProc>(inUnit, kAudioUnitInitializeSelect);
}

OSStatus AudioUnitUninitialize(AudioUnit inUnit) {
  return callUnit<AudioUnitUninitializeProc>(inUnit, kAudioUnitUninitializeSelect);
}

OSStatus AudioUnitReset(AudioUnit inUnit, AudioUnitScope inScope, AudioUnitElement inElement) {
  return callUnit<AudioUnitResetProc>(inUnit, kAudioUnitResetSelect, inScope, inElement);
}

OSStatus AudioUnitGetPropertyInfo(AudioUnit inUnit, AudioUnitPropertyID inID,
                                  AudioUnitScope inScope, AudioUnitElement inElement,
                                  UInt32* outDataSize, Boolean* outWritable) {
  return callUnit<AudioUnitGetPropertyInfoProc>(inUnit, kAudioUnitGetPropertyInfoSelect, inID,
                                                inScope, inElement, outDataSize, outWritable);
}

OSStatus AudioUnitGetProperty(AudioUnit inUnit, AudioUnitPropertyID inID, AudioUnitScope inScope,
                              AudioUnitElement inElement, void* outData, UInt32* ioDataSize) {
  return callUnit<AudioUnitGetPropertyProc>(inUnit, kAudioUnitGetPropertySelect, inID, inScope,
                                            inElement, outData, ioDataSize);
}

OSStatus AudioUnitSetProperty(AudioUnit inUnit, AudioUnitPropertyID inID, AudioUnitScope inScope,
                              AudioUnitElement inElement, const void* inData, UInt32 inDataSize) {
  return callUnit<AudioUnitSetPropertyProc>(inUnit, kAudioUnitSetPropertySelect, inID, inScope,
                                            inElement, inData, inDataSize);
}

OSStatus AudioUnitAddPropertyListener(AudioUnit inUnit, AudioUnitPropertyID inID,
                                      AudioUnitPropertyListenerProc inProc, void* inProcUserData) {
  return callUnit<AudioUnitPropertyListenerChangeProc>(inUnit, kAudioUnitAddPropertyListenerSelect,
                                                       inID, inProc, inProcUserData);
}

OSStatus AudioUnitRemovePropertyListenerWithUserData(AudioUnit inUnit, AudioUnitPropertyID inID,
                                                     AudioUnitPropertyListenerProc inProc,
                                                     void* inProcUserData) {
  return callUnit<AudioUnitPropertyListenerChangeProc>(
      inUnit, kAudioUnitRemovePropertyListenerSelect, inID, inProc, inProcUserData);
}

OSStatus AudioUnitGetParameter(AudioUnit inUnit, AudioUnitParameterID inID, AudioUnitScope inScope,
                               AudioUnitElement inElement, AudioUnitParameterValue* outValue) {
  return callUnit<AudioUnitGetParameterProc>(inUnit, kAudioUnitGetParameterSelect, inID, inScope,
                                             inElement, outValue);
}

OSStatus AudioUnitSetParameter(AudioUnit inUnit, AudioUnitParameterID inID, AudioUnitScope inScope,
                               AudioUnitElement inElement, AudioUnitParameterValue inValue,
                               UInt32 inBufferOffsetInFrames) {
  return callUnit<AudioUnitSetParameterProc>(inUnit, kAudioUnitSetParameterSelect, inID, inScope,
                                             inElement, inValue, inBufferOffsetInFrames);
}

OSStatus AudioUnitRender(AudioUnit inUnit, AudioUnitRenderActionFlags* ioActionFlags,
                         const AudioTimeStamp* inTimeStamp, UInt32 inOutputBusNumber,
                         UInt32 inNumberFrames, AudioBufferList* ioData) {
  return callUnit<AudioUnitRenderProc>(inUnit, kAudioUnitRenderSelect, ioActionFlags, inTimeStamp,
                                       inOutputBusNumber, inNumberFrames, ioData);
}

OSStatus MusicDeviceMIDIEvent(AudioUnit inUnit, UInt32 inStatus, UInt32 inData1, UInt32 inData2,
                              UInt32 inOffsetSampleFrame) {
  return callUnit<MusicDeviceMIDIEventProc>(inUnit, kMusicDeviceMIDIEventSelect, inStatus, inData1,
                                            inData2, inOffsetSampleFrame);
}
