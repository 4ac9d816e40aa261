#include "CAudioWrapperAUView.h"

#include <cstdint>

#include "AUPropertyIds.h"
#include "AudioComponent.h"
#include "CApplication.h"
#include "CError.h"
#include "CObject.h"
#include "CSystem.h"

using zun::CError;
using zun::CString;

namespace {

constexpr const char* kPath = "Sources/Audio/AU/CAudioWrapperAUView";

void logAndFree(CError* e) {
  if (!e) return;
  CError::log(e);
  CError::free(e);
}

}  // namespace

BOOL CAudioWrapperAUView_k4tzrw0e::initZunAU(AudioUnit unit) {
  au = unit;
  zun::CApplication* app = zun::CApplication::instance();
  CError* e = app ? app->initRootObject(&UIRoot, CString())
                  : CError::make(nullptr, CString(kPath), __LINE__, CString(),
                                 CString("@zunstr_CAudioWrapperAUView_initZunAU_NoApp No "
                                         "application object created."));
  if (e) {
    UIRoot = nullptr;
    zun::CSystem::showErrorBox(e);
    return NO;
  }
  // The root keeps the address of this view's copy of the handle, not the handle.
  logAndFree(UIRoot->setAttrPointer(CString("AudioUnitVarPtr"), &au, true));
  logAndFree(UIRoot->setAttrPointer(CString("ContentView"), this, true));
  logAndFree(UIRoot->setAttrLiteral(CString("plugin-tech"),
                                    CString("AudioUnit PlugIn SDK by Apple, Inc."), true));
  setGeometry();
  if (CError* load = UIRoot->loadXMLData(CString("UserInterface.xml"), true)) {
    load = ZUN_LOCATION(kPath, load, CString());
    zun::CSystem::showErrorBox(load);
    return NO;
  }
  return YES;
}

void CAudioWrapperAUView_k4tzrw0e::setGeometry() {
  int32_t geometry[3] = {0, 0, 0};
  UInt32 size = sizeof geometry;
  const OSStatus status =
      AudioUnitGetProperty(au, zun::kAUPropWindowGeometry,
                           kAudioUnitScope_Global, 0, geometry, &size);
  if (status != noErr || size != sizeof geometry) return;
  logAndFree(UIRoot->setAttrInt(CString("AUWindowWidth"), geometry[0], true));
  logAndFree(UIRoot->setAttrInt(CString("AUWindowHeight"), geometry[1], true));
  logAndFree(UIRoot->setAttrDouble(CString("VisualScale"), geometry[2] / 1000000.0, true));
}

CAudioWrapperAUView_k4tzrw0e::~CAudioWrapperAUView_k4tzrw0e() {
  if (zun::CComponent::unloadedWithInstances()) {
    // Left undone, window included: the process is ending.
    setDontNeedDestroyZunWindow();
    return;
  }
  if (UIRoot) {
    zun::CObject* root = UIRoot;
    UIRoot = nullptr;
    root->destroy();
  }
}

NSView* CAudioWrapperAUViewFactory_k4tzrw0e::uiViewForAudioUnit(AudioUnit unit, NSSize) {
  CAudioWrapperAUView_k4tzrw0e* view = CAudioWrapperAUView_k4tzrw0e::alloc();
  if (!view->initZunAU(unit)) {
    objc_release(view);
    return nullptr;
  }
  return view;
}

Class CAudioWrapperAUViewFactory_k4tzrw0e::objcClass() {
  static const char* const protocols[] = {kAUCocoaUIBaseProtocol, nullptr};
  static objc_class cls{zun::kAUViewFactoryClass,
                        []() -> NSObject* { return CAudioWrapperAUViewFactory_k4tzrw0e::alloc(); },
                        protocols, nullptr};
  return &cls;
}
