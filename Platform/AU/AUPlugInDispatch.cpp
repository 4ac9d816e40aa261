#include "AUPlugInDispatch.h"

#include <bit>
#include <mutex>

#include "AUEffectBase.h"

namespace {

AUBase* unitOf(void* self) {
  return self ? static_cast<AUPlugInInstance*>(self)->mUnit : nullptr;
}

// The unit operations behind the selectors, shared by both ways in.
OSStatus initialize(AUBase* unit) {
  return unit->DoInitialize();
}

OSStatus uninitialize(AUBase* unit) {
  unit->DoCleanup();
  return noErr;
}

OSStatus getParameter(AUBase* unit, AudioUnitParameterID id, AudioUnitScope scope,
                      AudioUnitElement element, AudioUnitParameterValue* outValue) {
  if (!outValue) return kAudio_ParamError;
  return AUCatchStatus([&] { return unit->GetParameter(id, scope, element, *outValue); });
}

OSStatus setParameter(AUBase* unit, AudioUnitParameterID id, AudioUnitScope scope,
                      AudioUnitElement element, AudioUnitParameterValue value, UInt32 offset) {
  return AUCatchStatus([&] { return unit->SetParameter(id, scope, element, value, offset); });
}

OSStatus render(AUBase* unit, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* timeStamp,
                UInt32 bus, UInt32 frames, AudioBufferList* ioData) {
  if (!timeStamp || !ioData) return kAudio_ParamError;
  AudioUnitRenderActionFlags none = 0;
  return unit->DoRender(flags ? *flags : none, *timeStamp, bus, frames, *ioData);
}

OSStatus midiEvent(AUBase* unit, UInt32 status, UInt32 data1, UInt32 data2, UInt32 offset) {
  auto* midi = dynamic_cast<AUMIDIBase*>(unit);
  if (!midi) return kAudio_UnimplementedError;
  return AUCatchStatus([&] { return midi->MIDIEvent(status, data1, data2, offset); });
}

// The plug-in interface methods: self is the factory's record.
OSStatus piInitialize(void* self) {
  AUBase* unit = unitOf(self);
  return unit ? initialize(unit) : kAudio_ParamError;
}

OSStatus piUninitialize(void* self) {
  AUBase* unit = unitOf(self);
  return unit ? uninitialize(unit) : kAudio_ParamError;
}

OSStatus piReset(void* self, AudioUnitScope scope, AudioUnitElement element) {
  AUBase* unit = unitOf(self);
  return unit ? unit->DoReset(scope, element) : kAudio_ParamError;
}

OSStatus piGetPropertyInfo(void* self, AudioUnitPropertyID id, AudioUnitScope scope,
                           AudioUnitElement element, UInt32* outDataSize, Boolean* outWritable) {
  AUBase* unit = unitOf(self);
  return unit ? unit->DispatchGetPropertyInfo(id, scope, element, outDataSize, outWritable)
              : kAudio_ParamError;
}

OSStatus piGetProperty(void* self, AudioUnitPropertyID id, AudioUnitScope scope,
                       AudioUnitElement element, void* outData, UInt32* ioDataSize) {
  AUBase* unit = unitOf(self);
  return unit ? unit->DispatchGetProperty(id, scope, element, outData, ioDataSize)
              : kAudio_ParamError;
}

OSStatus piSetProperty(void* self, AudioUnitPropertyID id, AudioUnitScope scope,
                       AudioUnitElement element, const void* inData, UInt32 inDataSize) {
  AUBase* unit = unitOf(self);
  return unit ? unit->DispatchSetProperty(id, scope, element, inData, inDataSize)
              : kAudio_ParamError;
}

OSStatus piAddListener(void* self, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                       void* refCon) {
  AUBase* unit = unitOf(self);
  return unit ? unit->AddPropertyListener(id, proc, refCon) : kAudio_ParamError;
}

OSStatus piRemoveListener(void* self, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                          void* refCon) {
  AUBase* unit = unitOf(self);
  return unit ? unit->RemovePropertyListener(id, proc, refCon) : kAudio_ParamError;
}

OSStatus piGetParameter(void* self, AudioUnitParameterID id, AudioUnitScope scope,
                        AudioUnitElement element, AudioUnitParameterValue* outValue) {
  AUBase* unit = unitOf(self);
  return unit ? getParameter(unit, id, scope, element, outValue) : kAudio_ParamError;
}

OSStatus piSetParameter(void* self, AudioUnitParameterID id, AudioUnitScope scope,
                        AudioUnitElement element, AudioUnitParameterValue value, UInt32 offset) {
  AUBase* unit = unitOf(self);
  return unit ? setParameter(unit, id, scope, element, value, offset) : kAudio_ParamError;
}

OSStatus piRender(void* self, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* timeStamp,
                  UInt32 bus, UInt32 frames, AudioBufferList* ioData) {
  AUBase* unit = unitOf(self);
  return unit ? render(unit, flags, timeStamp, bus, frames, ioData) : kAudio_ParamError;
}

OSStatus piMidiEvent(void* self, UInt32 status, UInt32 data1, UInt32 data2, UInt32 offset) {
  AUBase* unit = unitOf(self);
  return unit ? midiEvent(unit, status, data1, data2, offset) : kAudio_ParamError;
}

template <typename Method>
AudioComponentMethod method(Method m) {
  return reinterpret_cast<AudioComponentMethod>(m);
}

// Arguments of an entry-point call, read back in call order.
template <typename T>
T arg(const ComponentParameters* p, int index) {
  const uintptr_t w = p->params[index];
  if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<T>(w);
  } else if constexpr (std::is_same_v<T, float>) {
    return std::bit_cast<float>(static_cast<uint32_t>(w));
  } else {
    return static_cast<T>(w);
  }
}

// Entry-point calls carry their argument count; a short call is refused.
bool hasArgs(const ComponentParameters* p, int count) {
  return p->paramSize >= count * sizeof(uintptr_t);
}

}  // namespace

OSStatus AUPlugInOpen(void* self, AudioComponentInstance instance) {
  auto* record = static_cast<AUPlugInInstance*>(self);
  if (!record || record->mUnit) return kAudio_ParamError;
  return AUCatchStatus([&]() -> OSStatus {
    AUBase* unit = record->mConstruct(record, instance);
    record->mUnit = unit;
    try {
      unit->PostConstructor();
    } catch (...) {
      unit->~AUBase();
      record->mUnit = nullptr;
      throw;
    }
    return noErr;
  });
}

OSStatus AUPlugInClose(void* self) {
  auto* record = static_cast<AUPlugInInstance*>(self);
  if (!record) return kAudio_ParamError;
  if (record->mUnit)
    AUCatchStatus([&] {
      record->mUnit->PreDestructor();
      return noErr;
    });
  record->mDestruct(record);
  return noErr;
}

AudioComponentMethod AUPlugInLookup(SInt16 selector) {
  switch (selector) {
    case kAudioUnitInitializeSelect:
      return method<AudioUnitInitializeProc>(piInitialize);
    case kAudioUnitUninitializeSelect:
      return method<AudioUnitUninitializeProc>(piUninitialize);
    case kAudioUnitResetSelect:
      return method<AudioUnitResetProc>(piReset);
    case kAudioUnitGetPropertyInfoSelect:
      return method<AudioUnitGetPropertyInfoProc>(piGetPropertyInfo);
    case kAudioUnitGetPropertySelect:
      return method<AudioUnitGetPropertyProc>(piGetProperty);
    case kAudioUnitSetPropertySelect:
      return method<AudioUnitSetPropertyProc>(piSetProperty);
    case kAudioUnitAddPropertyListenerSelect:
      return method<AudioUnitPropertyListenerChangeProc>(piAddListener);
    case kAudioUnitRemovePropertyListenerSelect:
      return method<AudioUnitPropertyListenerChangeProc>(piRemoveListener);
    case kAudioUnitGetParameterSelect:
      return method<AudioUnitGetParameterProc>(piGetParameter);
    case kAudioUnitSetParameterSelect:
      return method<AudioUnitSetParameterProc>(piSetParameter);
    case kAudioUnitRenderSelect:
      return method<AudioUnitRenderProc>(piRender);
    case kMusicDeviceMIDIEventSelect:
      return method<MusicDeviceMIDIEventProc>(piMidiEvent);
    default:
      return nullptr;
  }
}

OSStatus AUComponentEntryDispatch(ComponentParameters* p, AUBase* unit) {
  if (!p || !unit) return kAudio_ParamError;
  switch (p->what) {
    case kComponentCloseSelect: {
      const OSStatus status = AUCatchStatus([&] {
        unit->PreDestructor();
        return noErr;
      });
      if (AUBase::Disposer dispose = unit->GetDisposer())
        dispose(unit);
      else
        delete unit;
      return status;
    }
    case kComponentVersionSelect:
      return static_cast<OSStatus>(unit->Version());
    case kComponentCanDoSelect:
      if (!hasArgs(p, 1)) return kAudio_ParamError;
      return (arg<SInt16>(p, 0) < 0 && arg<SInt16>(p, 0) >= kComponentVersionSelect) ||
                     AUPlugInLookup(arg<SInt16>(p, 0)) != nullptr
                 ? 1
                 : 0;
    case kAudioUnitInitializeSelect:
      return initialize(unit);
    case kAudioUnitUninitializeSelect:
      return uninitialize(unit);
    case kAudioUnitResetSelect:
      if (!hasArgs(p, 2)) return kAudio_ParamError;
      return unit->DoReset(arg<AudioUnitScope>(p, 0), arg<AudioUnitElement>(p, 1));
    case kAudioUnitGetPropertyInfoSelect:
      if (!hasArgs(p, 5)) return kAudio_ParamError;
      return unit->DispatchGetPropertyInfo(arg<AudioUnitPropertyID>(p, 0),
                                           arg<AudioUnitScope>(p, 1), arg<AudioUnitElement>(p, 2),
                                           arg<UInt32*>(p, 3), arg<Boolean*>(p, 4));
    case kAudioUnitGetPropertySelect:
      if (!hasArgs(p, 5)) return kAudio_ParamError;
      return unit->DispatchGetProperty(arg<AudioUnitPropertyID>(p, 0), arg<AudioUnitScope>(p, 1),
                                       arg<AudioUnitElement>(p, 2), arg<void*>(p, 3),
                                       arg<UInt32*>(p, 4));
    case kAudioUnitSetPropertySelect:
      if (!hasArgs(p, 5)) return kAudio_ParamError;
      return unit->DispatchSetProperty(arg<AudioUnitPropertyID>(p, 0), arg<AudioUnitScope>(p, 1),
                                       arg<AudioUnitElement>(p, 2), arg<const void*>(p, 3),
                                       arg<UInt32>(p, 4));
    case kAudioUnitAddPropertyListenerSelect:
      if (!hasArgs(p, 3)) return kAudio_ParamError;
      return unit->AddPropertyListener(arg<AudioUnitPropertyID>(p, 0),
                                       arg<AudioUnitPropertyListenerProc>(p, 1), arg<void*>(p, 2));
    case kAudioUnitRemovePropertyListenerSelect:
      if (!hasArgs(p, 3)) return kAudio_ParamError;
      return unit->RemovePropertyListener(arg<AudioUnitPropertyID>(p, 0),
                                          arg<AudioUnitPropertyListenerProc>(p, 1),
                                          arg<void*>(p, 2));
    case kAudioUnitGetParameterSelect:
      if (!hasArgs(p, 4)) return kAudio_ParamError;
      return getParameter(unit, arg<AudioUnitParameterID>(p, 0), arg<AudioUnitScope>(p, 1),
                          arg<AudioUnitElement>(p, 2), arg<AudioUnitParameterValue*>(p, 3));
    case kAudioUnitSetParameterSelect:
      if (!hasArgs(p, 5)) return kAudio_ParamError;
      return setParameter(unit, arg<AudioUnitParameterID>(p, 0), arg<AudioUnitScope>(p, 1),
                          arg<AudioUnitElement>(p, 2), arg<float>(p, 3), arg<UInt32>(p, 4));
    case kAudioUnitRenderSelect:
      if (!hasArgs(p, 5)) return kAudio_ParamError;
      return render(unit, arg<AudioUnitRenderActionFlags*>(p, 0), arg<const AudioTimeStamp*>(p, 1),
                    arg<UInt32>(p, 2), arg<UInt32>(p, 3), arg<AudioBufferList*>(p, 4));
    case kMusicDeviceMIDIEventSelect:
      if (!hasArgs(p, 4)) return kAudio_ParamError;
      return midiEvent(unit, arg<UInt32>(p, 0), arg<UInt32>(p, 1), arg<UInt32>(p, 2),
                       arg<UInt32>(p, 3));
    default:
      return kAudio_UnimplementedError;
  }
}

void AUEnsureProcessSetUp() {
  static std::once_flag once;
  // The component registry and the class-info keys are made on first use; making the
  // registry here keeps its construction off the threads that later open instances.
  std::call_once(once, [] { AudioComponentFindNext(nullptr, nullptr); });
}
