#pragma once

// Stand-in for the component registry and the AudioUnit calls a host makes (and the
// editor side makes in-process). A component is registered with a plug-in factory or
// with a component entry point; an instance opened from it is driven through the same
// calls either way.

#include <cstdint>

#include "AudioUnitTypes.h"
#include "CFString.h"

// A method of the plug-in interface; Lookup hands it out untyped and the caller calls it
// through its exact type (AudioComponent.cpp).
typedef OSStatus (*AudioComponentMethod)(void* self, ...);

// What a plug-in factory returns: the host opens the instance with Open, finds the
// unit's methods with Lookup (self is this record) and closes it with Close, which also
// frees the record.
struct AudioComponentPlugInInterface {
  OSStatus (*Open)(void* self, AudioComponentInstance mInstance);
  OSStatus (*Close)(void* self);
  AudioComponentMethod (*Lookup)(SInt16 selector);
  void* reserved;
};

typedef AudioComponentPlugInInterface* (*AudioComponentFactoryFunction)(
    const AudioComponentDescription* inDesc);

// One call to a component entry point: the selector and its arguments, in call order,
// each widened to a machine word (pointers as they are, integers zero- or
// sign-extended, a float by its 32 bits).
struct ComponentParameters {
  UInt8 flags;
  UInt8 paramSize;  // bytes of the arguments in params
  SInt16 what;      // the selector
  UInt32 padding;
  uintptr_t params[8];
};

// A component entry point. For kComponentOpenSelect params[0] is the new instance and
// storage is null; the entry point then registers its storage with
// SetComponentInstanceStorage. Every later call gets that storage.
typedef OSStatus (*ComponentRoutine)(ComponentParameters* params, void* storage);

void SetComponentInstanceStorage(ComponentInstance instance, void* storage);
void* GetComponentInstanceStorage(ComponentInstance instance);

// Registration (process-wide; a registration lasts as long as the process). The name is
// retained. Null when memory runs out or the factory is null.
AudioComponent AudioComponentRegister(const AudioComponentDescription* inDesc, CFStringRef inName,
                                      UInt32 inVersion, AudioComponentFactoryFunction inFactory);
Component RegisterComponent(const ComponentDescription* inDesc, ComponentRoutine inEntry,
                            CFStringRef inName);
// The next registered component after inComponent (null: the first) whose type, subtype
// and manufacturer match inDesc; zero fields of inDesc match anything.
AudioComponent AudioComponentFindNext(AudioComponent inComponent,
                                      const AudioComponentDescription* inDesc);
OSStatus AudioComponentGetDescription(AudioComponent inComponent,
                                      AudioComponentDescription* outDesc);
AudioComponent AudioComponentInstanceGetComponent(AudioComponentInstance inInstance);

// Opens an instance (the factory's Open or the entry point's open selector); on failure
// nothing stays open and *outInstance is null.
OSStatus AudioComponentInstanceNew(AudioComponent inComponent, AudioComponentInstance* outInstance);
OSStatus AudioComponentInstanceDispose(AudioComponentInstance inInstance);
OSStatus OpenAComponent(Component inComponent, ComponentInstance* outInstance);
OSStatus CloseComponent(ComponentInstance inInstance);

// The unit's calls; a null unit gives kAudio_ParamError, a selector the unit lacks
// kAudio_UnimplementedError.
OSStatus AudioUnitInitialize(AudioUnit inUnit);
OSStatus AudioUnitUninitialize(AudioUnit inUnit);
OSStatus AudioUnitReset(AudioUnit inUnit, AudioUnitScope inScope, AudioUnitElement inElement);
OSStatus AudioUnitGetPropertyInfo(AudioUnit inUnit, AudioUnitPropertyID inID,
                                  AudioUnitScope inScope, AudioUnitElement inElement,
                                  UInt32* outDataSize, Boolean* outWritable);
OSStatus AudioUnitGetProperty(AudioUnit inUnit, AudioUnitPropertyID inID, AudioUnitScope inScope,
                              AudioUnitElement inElement, void* outData, UInt32* ioDataSize);
OSStatus AudioUnitSetProperty(AudioUnit inUnit, AudioUnitPropertyID inID, AudioUnitScope inScope,
                              AudioUnitElement inElement, const void* inData, UInt32 inDataSize);
OSStatus AudioUnitAddPropertyListener(AudioUnit inUnit, AudioUnitPropertyID inID,
                                      AudioUnitPropertyListenerProc inProc, void* inProcUserData);
OSStatus AudioUnitRemovePropertyListenerWithUserData(AudioUnit inUnit, AudioUnitPropertyID inID,
                                                     AudioUnitPropertyListenerProc inProc,
                                                     void* inProcUserData);
OSStatus AudioUnitGetParameter(AudioUnit inUnit, AudioUnitParameterID inID, AudioUnitScope inScope,
                               AudioUnitElement inElement, AudioUnitParameterValue* outValue);
OSStatus AudioUnitSetParameter(AudioUnit inUnit, AudioUnitParameterID inID, AudioUnitScope inScope,
                               AudioUnitElement inElement, AudioUnitParameterValue inValue,
                               UInt32 inBufferOffsetInFrames);
// Renders inNumberFrames frames of output bus inOutputBusNumber into ioData; buffers with
// null data are pointed at the unit's own memory.
OSStatus AudioUnitRender(AudioUnit inUnit, AudioUnitRenderActionFlags* ioActionFlags,
                         const AudioTimeStamp* inTimeStamp, UInt32 inOutputBusNumber,
                         UInt32 inNumberFrames, AudioBufferList* ioData);
OSStatus MusicDeviceMIDIEvent(AudioUnit inUnit, UInt32 inStatus, UInt32 inData1, UInt32 inData2,
                              UInt32 inOffsetSampleFrame);

// The exact types of the methods Lookup hands out, by selector.
typedef OSStatus (*AudioUnitInitializeProc)(void* self);
typedef OSStatus (*AudioUnitUninitializeProc)(void* self);
typedef OSStatus (*AudioUnitResetProc)(void* self, AudioUnitScope inScope,
                                       AudioUnitElement inElement);
typedef OSStatus (*AudioUnitGetPropertyInfoProc)(void* self, AudioUnitPropertyID inID,
                                                 AudioUnitScope inScope, AudioUnitElement inElement,
                                                 UInt32* outDataSize, Boolean* outWritable);
typedef OSStatus (*AudioUnitGetPropertyProc)(void* self, AudioUnitPropertyID inID,
                                             AudioUnitScope inScope, AudioUnitElement inElement,
                                             void* outData, UInt32* ioDataSize);
typedef OSStatus (*AudioUnitSetPropertyProc)(void* self, AudioUnitPropertyID inID,
                                             AudioUnitScope inScope, AudioUnitElement inElement,
                                             const void* inData, UInt32 inDataSize);
typedef OSStatus (*AudioUnitPropertyListenerChangeProc)(void* self, AudioUnitPropertyID inID,
                                                        AudioUnitPropertyListenerProc inProc,
                                                        void* inProcUserData);
typedef OSStatus (*AudioUnitGetParameterProc)(void* self, AudioUnitParameterID inID,
                                              AudioUnitScope inScope, AudioUnitElement inElement,
                                              AudioUnitParameterValue* outValue);
typedef OSStatus (*AudioUnitSetParameterProc)(void* self, AudioUnitParameterID inID,
                                              AudioUnitScope inScope, AudioUnitElement inElement,
                                              AudioUnitParameterValue inValue,
                                              UInt32 inBufferOffsetInFrames);
typedef OSStatus (*AudioUnitRenderProc)(void* self, AudioUnitRenderActionFlags* ioActionFlags,
                                        const AudioTimeStamp* inTimeStamp, UInt32 inOutputBusNumber,
                                        UInt32 inNumberFrames, AudioBufferList* ioData);
typedef OSStatus (*MusicDeviceMIDIEventProc)(void* self, UInt32 inStatus, UInt32 inData1,
                                             UInt32 inData2, UInt32 inOffsetSampleFrame);
