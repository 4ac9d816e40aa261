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
  // The releases, last made first released.
  static void shutdown();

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

}  // namespace zun
