#pragma once

// The editor a host asks the AudioUnit for. The unit's Cocoa view property names the
// factory class; the factory makes a view that builds the editor's object tree from
// "UserInterface.xml" and hands it the unit, so the editor's client connector reaches
// the instance through the custom properties.

#include "AUCocoaUIView.h"
#include "Application.h"
#include "AudioUnitTypes.h"
#include "CWindowCocoaContent.h"
#include "ObjCRuntime.h"

namespace zun {
class CObject;
}

class CAudioWrapperAUView_k4tzrw0e : public CWindowCocoaContent_k4tzrw0e {
public:
  static CAudioWrapperAUView_k4tzrw0e* alloc() { return new CAudioWrapperAUView_k4tzrw0e(); }
  // Builds the editor for unit; NO when the root cannot be made or the description
  // fails to load (the error is reported; a root made stays until the view goes).
  BOOL initZunAU(AudioUnit unit);
  // The editor root goes with the view; not when the component was unloaded with views
  // or instances open (a host releasing a view from its own exit-time destructors): what
  // the root's destruction would reach is gone, and the process is ending.
  ~CAudioWrapperAUView_k4tzrw0e() override;

  zun::CObject* UIRoot = nullptr;
  AudioUnit au = nullptr;

private:
  CAudioWrapperAUView_k4tzrw0e() = default;
  // A view holds the component as an instance does: its state is not released under it.
  zun::CComponentUse m_componentUse;
  void setGeometry();
};

class CAudioWrapperAUViewFactory_k4tzrw0e : public AUCocoaUIBase {
public:
  static CAudioWrapperAUViewFactory_k4tzrw0e* alloc() {
    return new CAudioWrapperAUViewFactory_k4tzrw0e();
  }
  // The class as the runtime's class lookup knows it (registered when the component
  // loads), under the name the unit's Cocoa view property gives.
  static Class objcClass();
  unsigned interfaceVersion() const override { return 0; }
  const char* description() const override { return "Plug-In User Interface"; }
  // A new view for unit (one reference for the caller), or null. The editor description
  // decides the size, not the host's preferred one.
  NSView* uiViewForAudioUnit(AudioUnit unit, NSSize preferredSize) override;

private:
  CAudioWrapperAUViewFactory_k4tzrw0e() = default;
};
