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

class CComponent {
public:
  // Steps of the static initialiser, then initApplication; its error is reported
  // through CSystem::showErrorBox and loading goes on. The embedded resources and the
  // system's type table come from the component, which sits above every library.
  static void startup(const CEmbeddedResource* resources, const CCreatorEntry* types);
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
