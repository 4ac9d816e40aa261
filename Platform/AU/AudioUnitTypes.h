#pragma once

// Stand-in for the records the AudioUnit interface exchanges with its host: the instance
// handle, component descriptions, parameter information, presets, channel
// configurations, events, connections, callbacks and the property records of the view
// and the parameter text conversions.

#include "AUConstants.h"
#include "CFString.h"
#include "CFURL.h"
#include "CoreAudioTypes.h"

typedef uint64_t UInt64;
typedef uint16_t UInt16;
typedef int8_t SInt8;
typedef uint8_t UInt8;

// One open instance of a component, as the host holds it. The same handle serves the
// plug-in interface and the component entry point.
typedef struct ComponentInstanceRecord* AudioComponentInstance;
typedef AudioComponentInstance AudioUnit;
typedef AudioComponentInstance ComponentInstance;
// A registered component.
typedef struct AudioComponentRecord* AudioComponent;
typedef AudioComponent Component;

struct AudioComponentDescription {
  UInt32 componentType;
  UInt32 componentSubType;
  UInt32 componentManufacturer;
  UInt32 componentFlags;
  UInt32 componentFlagsMask;
};
typedef AudioComponentDescription ComponentDescription;

enum : UInt32 {
  kAudioUnitType_Effect = 0x61756678,      // 'aufx'
  kAudioUnitType_MusicEffect = 0x61756D66  // 'aumf'
};

struct AudioUnitParameterInfo {
  char name[52];
  CFStringRef unitName;
  UInt32 clumpID;
  CFStringRef cfNameString;
  UInt32 unit;
  AudioUnitParameterValue minValue;
  AudioUnitParameterValue maxValue;
  AudioUnitParameterValue defaultValue;
  UInt32 flags;
};

struct AUPreset {
  SInt32 presetNumber;
  CFStringRef presetName;
};

// A supported pairing of input and output channel counts.
struct AUChannelInfo {
  SInt16 inChannels;
  SInt16 outChannels;
};

struct AudioUnitParameter {
  AudioUnit mAudioUnit;
  AudioUnitParameterID mParameterID;
  AudioUnitScope mScope;
  AudioUnitElement mElement;
};

struct AudioUnitProperty {
  AudioUnit mAudioUnit;
  AudioUnitPropertyID mPropertyID;
  AudioUnitScope mScope;
  AudioUnitElement mElement;
};

struct AudioUnitEvent {
  AudioUnitEventType mEventType;
  union {
    AudioUnitParameter mParameter;
    AudioUnitProperty mProperty;
  } mArgument;
};

// Pulls input: the callback fills ioData with inNumberFrames frames of bus inBusNumber.
typedef OSStatus (*AURenderCallback)(void* inRefCon, AudioUnitRenderActionFlags* ioActionFlags,
                                     const AudioTimeStamp* inTimeStamp, UInt32 inBusNumber,
                                     UInt32 inNumberFrames, AudioBufferList* ioData);

struct AURenderCallbackStruct {
  AURenderCallback inputProc;
  void* inputProcRefCon;
};

// Input bus inDestInputNumber of the unit takes output bus sourceOutputNumber of
// sourceAudioUnit (null disconnects).
struct AudioUnitConnection {
  AudioUnit sourceAudioUnit;
  UInt32 sourceOutputNumber;
  UInt32 destInputNumber;
};

typedef OSStatus (*HostCallback_GetBeatAndTempo)(void* inHostUserData, Float64* outCurrentBeat,
                                                 Float64* outCurrentTempo);

struct HostCallbackInfo {
  void* hostUserData;
  HostCallback_GetBeatAndTempo beatAndTempoProc;
  void* musicalTimeLocationProc;  // not called by this stand-in
  void* transportStateProc;       // not called by this stand-in
  void* transportStateProc2;      // not called by this stand-in
};

typedef void (*AudioUnitPropertyListenerProc)(void* inRefCon, AudioUnit inUnit,
                                              AudioUnitPropertyID inID, AudioUnitScope inScope,
                                              AudioUnitElement inElement);

// Property 31: the bundle that holds the view factory and the factory's class name.
struct AudioUnitCocoaViewInfo {
  CFURLRef mCocoaAUViewBundleLocation;
  CFStringRef mCocoaAUViewClass[1];
};

// Property 33: in the parameter and a pointer to its value, out a new string.
struct AudioUnitParameterStringFromValue {
  AudioUnitParameterID inParamID;
  const AudioUnitParameterValue* inValue;
  CFStringRef outString;
};

// Property 34: in the parameter and the longest name wanted (kAudioUnitParameterName_Full
// for no limit), out a new string.
enum : SInt32 { kAudioUnitParameterName_Full = -1 };
struct AudioUnitParameterIDName {
  AudioUnitParameterID inID;
  SInt32 inDesiredLength;
  CFStringRef outName;
};

// Property 38: in the parameter and a text, out its value.
struct AudioUnitParameterValueFromString {
  AudioUnitParameterID inParamID;
  CFStringRef inString;
  AudioUnitParameterValue outValue;
};
