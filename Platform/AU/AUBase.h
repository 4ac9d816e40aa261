#pragma once

// Base class of an AudioUnit in the stand-in SDK. It keeps the scopes and elements, the
// stream formats, the slice size, the class-info state, the current preset, the host's
// context name and callbacks and the property listeners, and it answers the standard
// properties. A unit derives from it (usually through AUEffectBase) and replaces the
// virtual operations it needs. The host reaches it through the component interface
// (AUPlugInDispatch.h) and the calls of AudioComponent.h.

#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "AUElement.h"
#include "AudioComponent.h"
#include "CFArray.h"
#include "CFBase.h"
#include "CFDictionary.h"

// The status a unit throws from deep inside an operation; the dispatch returns it.
class AUException {
public:
  explicit AUException(OSStatus error) : mError(error) {}
  OSStatus mError;
};

// Runs fn and turns what it throws into a status: the code of an AUException,
// kAudio_MemFullError for an allocation failure, the value of a thrown int or short, -1
// for anything else.
template <typename Fn>
OSStatus AUCatchStatus(Fn&& fn) noexcept {
  try {
    return fn();
  } catch (const AUException& e) {
    return e.mError;
  } catch (const std::bad_alloc&) {
    return kAudio_MemFullError;
  } catch (int e) {
    return static_cast<OSStatus>(e);
  } catch (short e) {
    return static_cast<OSStatus>(e);
  } catch (...) {
    return -1;
  }
}

class AUBase {
public:
  AUBase(AudioComponentInstance inInstance, UInt32 numInputElements, UInt32 numOutputElements);
  virtual ~AUBase();
  AUBase(const AUBase&) = delete;
  AUBase& operator=(const AUBase&) = delete;

  // Run by the component interface right after construction and right before
  // destruction. PostConstructor creates the elements.
  virtual void PostConstructor();
  virtual void PreDestructor();

  // Operations a unit replaces, in this order.
  // The unit's version, (major << 16) | (minor << 8) | patch.
  virtual UInt32 Version();
  virtual OSStatus Initialize();
  virtual void Cleanup();
  virtual OSStatus Reset(AudioUnitScope inScope, AudioUnitElement inElement);
  // Size and writability of a property; the standard properties are answered here.
  virtual OSStatus GetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                   AudioUnitElement inElement, UInt32& outDataSize,
                                   bool& outWritable);
  // outData holds at least the size GetPropertyInfo gave (the dispatch checks).
  virtual OSStatus GetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope,
                               AudioUnitElement inElement, void* outData);
  // inDataSize is at least the size GetPropertyInfo gave, except for channel layouts.
  virtual OSStatus SetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope,
                               AudioUnitElement inElement, const void* inData, UInt32 inDataSize);
  // A set with null data.
  virtual OSStatus RemovePropertyValue(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                       AudioUnitElement inElement);
  virtual OSStatus GetParameter(AudioUnitParameterID inID, AudioUnitScope inScope,
                                AudioUnitElement inElement, AudioUnitParameterValue& outValue);
  virtual OSStatus SetParameter(AudioUnitParameterID inID, AudioUnitScope inScope,
                                AudioUnitElement inElement, AudioUnitParameterValue inValue,
                                UInt32 inBufferOffsetInFrames);
  virtual OSStatus ProcessBufferLists(AudioUnitRenderActionFlags& ioActionFlags,
                                      const AudioBufferList& inBuffer, AudioBufferList& outBuffer,
                                      UInt32 inFramesToProcess);
  // Renders inNumberFrames frames into the output elements' buffer lists.
  virtual OSStatus Render(AudioUnitRenderActionFlags& ioActionFlags,
                          const AudioTimeStamp& inTimeStamp, UInt32 inNumberFrames);
  virtual OSStatus GetParameterInfo(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                                    AudioUnitParameterInfo& outParameterInfo);
  // The class-info state: a new mutable dictionary (the caller releases it; a unit may
  // add its own keys before handing it on) with "version",
  // "type", "subtype", "manufacturer", "name" (current preset) and "data" (the global
  // parameter values).
  virtual OSStatus SaveState(CFPropertyListRef* outData);
  // Checks a class-info dictionary against this component and applies its parameter
  // values and preset name; kAudioUnitErr_InvalidPropertyValue, with nothing applied,
  // when it is not one of this component's or any part is malformed.
  virtual OSStatus RestoreState(CFPropertyListRef inData);
  // A new array of the factory presets (the caller releases it); null outData only asks
  // whether there are any. Default: none (kAudioUnitErr_InvalidProperty).
  virtual OSStatus GetPresets(CFArrayRef* outData) const;
  virtual OSStatus NewFactoryPresetSet(const AUPreset& inNewFactoryPreset);
  // A new URL of the unit's icon, or null.
  virtual CFURLRef CopyIconLocation();
  // Seconds.
  virtual Float64 GetLatency();
  virtual Float64 GetTailTime();
  virtual bool SupportsTail();
  // The supported pairings of input and output channels (outInfo may be null); 0 entries
  // puts no limit on channel counts beyond the format checks.
  virtual UInt32 SupportedNumChannels(const AUChannelInfo** outInfo);
  // A new element for the scope: AUInputElement, AUOutputElement or AUElement.
  virtual std::unique_ptr<AUElement> CreateElement(AudioUnitScope inScope,
                                                   AudioUnitElement inElement);
  // Stores the layout in the I/O element.
  virtual OSStatus SetAudioChannelLayout(AudioUnitScope inScope, AudioUnitElement inElement,
                                         const AudioChannelLayout* inLayout);
  virtual UInt32 GetChannelLayoutTags(AudioUnitScope inScope, AudioUnitElement inElement,
                                      AudioChannelLayoutTag* outLayoutTags);
  virtual UInt32 GetAudioChannelLayout(AudioUnitScope inScope, AudioUnitElement inElement,
                                       AudioChannelLayout* outLayoutPtr, bool& outWritable);
  virtual OSStatus RemoveAudioChannelLayout(AudioUnitScope inScope, AudioUnitElement inElement);
  // Whether a stream format may be set on the element: a consistent linear PCM format
  // whose channel count, on element 0, one of the SupportedNumChannels entries allows.
  virtual bool ValidFormat(AudioUnitScope inScope, AudioUnitElement inElement,
                           const AudioStreamBasicDescription& inNewFormat);
  virtual OSStatus ChangeStreamFormat(AudioUnitScope inScope, AudioUnitElement inElement,
                                      const AudioStreamBasicDescription& inPrevFormat,
                                      const AudioStreamBasicDescription& inNewFormat);
  // Default: only while not initialised.
  virtual bool StreamFormatWritable(AudioUnitScope inScope, AudioUnitElement inElement);

  // What the component interface calls. They check scopes, elements, sizes and the
  // initialised state before calling the operations above.
  OSStatus DoInitialize();
  void DoCleanup();
  OSStatus DoReset(AudioUnitScope inScope, AudioUnitElement inElement);
  OSStatus DispatchGetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                   AudioUnitElement inElement, UInt32* outDataSize,
                                   Boolean* outWritable);
  // Null outData asks for the size only; a caller's size below the property's size is
  // kAudioUnitErr_InvalidPropertyValue and nothing is read.
  OSStatus DispatchGetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope,
                               AudioUnitElement inElement, void* outData, UInt32* ioDataSize);
  // Null inData removes the value; not writable is kAudioUnitErr_PropertyNotWritable, a
  // size below the property's size kAudioUnitErr_InvalidPropertyValue.
  OSStatus DispatchSetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope,
                               AudioUnitElement inElement, const void* inData, UInt32 inDataSize);
  OSStatus DoRender(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                    UInt32 inBusNumber, UInt32 inNumberFrames, AudioBufferList& ioData);
  OSStatus AddPropertyListener(AudioUnitPropertyID inID, AudioUnitPropertyListenerProc inProc,
                               void* inRefCon);
  OSStatus RemovePropertyListener(AudioUnitPropertyID inID, AudioUnitPropertyListenerProc inProc,
                                  void* inRefCon);

  // Tells the property listeners of inID that its value changed.
  void PropertyChanged(AudioUnitPropertyID inID, AudioUnitScope inScope,
                       AudioUnitElement inElement);

  AudioComponentInstance GetComponentInstance() const { return mComponentInstance; }
  // The description the component was registered with (all zero without one).
  AudioComponentDescription GetComponentDescription() const;
  bool IsInitialized() const { return mInitialized; }

  // Creates the elements that do not exist yet: one global, and the inputs and outputs
  // the constructor was given. Safe to call again.
  void CreateElements();
  // Throws AUException(kAudioUnitErr_InvalidScope) for an unknown scope.
  AUScope& GetScope(AudioUnitScope inScope);
  AUScope& Globals() { return mGlobal; }
  AUScope& Inputs() { return mInputs; }
  AUScope& Outputs() { return mOutputs; }
  // Null when missing.
  AUElement* GetElement(AudioUnitScope inScope, AudioUnitElement inElement);
  AUInputElement* GetInput(AudioUnitElement inElement);
  AUOutputElement* GetOutput(AudioUnitElement inElement);
  // Throws AUException(kAudioUnitErr_InvalidElement) when missing.
  AUElement& SafeGetElement(AudioUnitScope inScope, AudioUnitElement inElement);
  AUIOElement& SafeGetIOElement(AudioUnitScope inScope, AudioUnitElement inElement);
  void SetNumberOfElements(AudioUnitScope inScope, UInt32 inCount);

  UInt32 GetMaxFramesPerSlice() const { return mMaxFramesPerSlice; }
  // The host's name for this instance (not retained for the caller), or null.
  CFStringRef GetContextName() const { return mContextName; }
  // Records a factory preset as the current preset (its name retained). Hosts call preset
  // and state operations from more than one thread, so the record is read and replaced
  // under its own lock.
  void SetAFactoryPresetAsCurrent(const AUPreset& inPreset);
  // The current preset, its name retained for the caller (who releases it): number -1 and
  // "Untitled" when none was chosen.
  AUPreset CopyCurrentPreset() const;
  // The host's beat and tempo; kAudioUnitErr_InvalidProperty when the host gave no
  // callback, else the callback's status.
  OSStatus CallHostBeatAndTempo(Float64* outCurrentBeat, Float64* outCurrentTempo) const;
  // The offline-render flag that property 37 holds by default.
  bool IsOfflineRender() const { return mOfflineRender; }

  // Who frees the object when the component entry point closes it (default: delete).
  typedef void (*Disposer)(AUBase* unit);
  void SetDisposer(Disposer disposer) { mDisposer = disposer; }
  Disposer GetDisposer() const { return mDisposer; }

private:
  struct Listener {
    AudioUnitPropertyID id;
    AudioUnitPropertyListenerProc proc;
    void* refCon;
  };

  void allocateBuffers();
  void deallocateBuffers();
  OSStatus setStreamFormat(AudioUnitScope inScope, AudioUnitElement inElement,
                           const AudioStreamBasicDescription& format);

  AudioComponentInstance mComponentInstance;
  UInt32 mInitialInputs;
  UInt32 mInitialOutputs;
  AUScope mGlobal;
  AUScope mInputs;
  AUScope mOutputs;
  bool mInitialized = false;
  bool mOfflineRender = false;
  UInt32 mMaxFramesPerSlice = kAUDefaultMaxFramesPerSlice;
  OSStatus mLastRenderError = noErr;
  CFStringRef mContextName = nullptr;
  mutable std::mutex mPresetMutex;  // guards mCurrentPreset
  AUPreset mCurrentPreset;
  HostCallbackInfo mHostCallbacks{};
  std::recursive_mutex mListenerMutex;
  std::vector<Listener> mListeners;
  Disposer mDisposer = nullptr;
};
