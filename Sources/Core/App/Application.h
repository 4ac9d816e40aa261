#pragma once

// The component's process-wide state: built once by the static initialiser in a fixed
// order, then the application set-up; released at unload in exactly the reverse order.

#include <cstdint>

#include "CArray.h"
#include "CClassInfo.h"
#include "CResourceReader.h"
#include "CString.h"

namespace zun {

struct CIdentity {
  CString author;
  CString maker;     // "Tembrik"
  CString category;  // "Audio Plug-Ins"
  CString product;   // "Surgewinder"
  CString productName;
  CString format;  // "audiounit"
};

// Process-wide state of the editor's libraries, and of the audio and DSP libraries, which
// lie above this one: each piece is made at its own place in the start-up order and
// released at the mirrored place at unload. A null function is skipped (without a
// start-up, each piece is made on first use).
struct CEditorState {
  // The level-meter graph's brush cache: after the app-data stores.
  void (*makeLevelMeterCache)() = nullptr;
  void (*releaseLevelMeterCache)() = nullptr;
  // The visualisation slot manager's lock and place: after the class-info list, before
  // the audio side's empty buffer.
  void (*makeVizSlots)() = nullptr;
  void (*releaseVizSlots)() = nullptr;
  // The shared empty parameter storage: right after the audio side's empty buffer.
  void (*makeEmptyParamStorage)() = nullptr;
  void (*releaseEmptyParamStorage)() = nullptr;
  // The key-focus holder with its mutex, the registry of live window renderers and the
  // two markup texts of lists: after the empty parameter storage, in this order.
  void (*makeKeyFocus)() = nullptr;
  void (*releaseKeyFocus)() = nullptr;
  void (*makeWindowRegistry)() = nullptr;
  void (*releaseWindowRegistry)() = nullptr;
  void (*makeListTexts)() = nullptr;
  void (*releaseListTexts)() = nullptr;
  // The chain of idle image-resampler contexts and the FFT set-up cache: after the UI
  // event-bridge registry, last before the application's set-up, in this order.
  void (*makeResamplerChain)() = nullptr;
  void (*releaseResamplerChain)() = nullptr;
  void (*makeFFTSetupCache)() = nullptr;
  void (*releaseFFTSetupCache)() = nullptr;
};

class CComponent {
public:
  // Steps of the static initialiser, then initApplication; its error is reported
  // through CSystem::showErrorBox and loading goes on. The embedded resources, the
  // system's type table and the editor's state come from the component, which sits above
  // every library.
  static void startup(const CEmbeddedResource* resources, const CCreatorEntry* types,
                      const CEditorState& editor = CEditorState());
  // The releases, last made first released. With instances still open (a host may
  // dispose of them from its own exit-time destructors, after the component's), nothing
  // is released and the pool stays: the instances keep working until the process ends.
  static void shutdown();
  // Each plug-in instance holds the component for its whole life (see CComponentUse).
  static void retainInstance();
  static void releaseInstance();
  // Whether the unload found instances open. Their disposal is then left undone: the
  // statics their destruction would reach have been destroyed by the exit already.
  static bool unloadedWithInstances();

  // Raw monotonic clock at load, in nanoseconds.
  static uint64_t startNsec();
  // Seconds since load.
  static double secondsSinceStart();
  static int32_t processorCount();
  static const CIdentity& identity();
  // The editor side's and the audio side's value for a missing raw item.
  static const CByteBuffer& emptyEditorBuffer();
  static const CByteBuffer& emptyAudioBuffer();
  static bool isStarted();
};

// The first thing a plug-in instance makes and the last it releases: the process-wide
// state and the pool are not released while it lives.
class CComponentUse {
public:
  CComponentUse() { CComponent::retainInstance(); }
  ~CComponentUse() { CComponent::releaseInstance(); }
  CComponentUse(const CComponentUse&) = delete;
  CComponentUse& operator=(const CComponentUse&) = delete;
};

}  // namespace zun
