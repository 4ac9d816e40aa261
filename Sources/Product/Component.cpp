// The component's static initialiser and unload, and the few entry points through which
// a host-side harness reaches the application once the component is loaded, and the two
// entry points through which a host builds the AudioUnit.

#include <cstring>

#include "Application.h"
#include "CAppData.h"
#include "CApplication.h"
#include "CAudioWrapperAUEntry.h"
#include "CAudioProcessBase.h"
#include "CAudioVizSlotManager.h"
#include "CAudioWrapperAUView.h"
#include "CClassInfo.h"
#include "CImageLayerData.h"
#include "CKeyFocusHolder.h"
#include "CLevelMeterGraph.h"
#include "CListTexts.h"
#include "CLog.h"
#include "CObject.h"
#include "FFTSetupCache.h"
#include "CWindowRenderer.h"
#include "SystemTypes.h"

extern const zun::CEmbeddedResource g_zunEmbeddedResources[];

namespace {

// The editor's process-wide state, at its places in the start-up and unload.
zun::CEditorState editorState() {
  zun::CEditorState s;
  s.makeLevelMeterCache = &zun::CLevelMeterGraph::makeBrushCache;
  s.releaseLevelMeterCache = &zun::CLevelMeterGraph::releaseBrushCache;
  s.makeVizSlots = &zun::CAudioVizSlotManager::makeShared;
  s.releaseVizSlots = &zun::CAudioVizSlotManager::releaseShared;
  s.makeEmptyParamStorage = &zun::CAudioProcessBase::makeEmptyStorage;
  s.releaseEmptyParamStorage = &zun::CAudioProcessBase::releaseEmptyStorage;
  s.makeKeyFocus = &zun::CKeyFocusHolder::startup;
  s.releaseKeyFocus = &zun::CKeyFocusHolder::teardown;
  s.makeWindowRegistry = &zun::CWindowRenderer::makeWindowRegistry;
  s.releaseWindowRegistry = &zun::CWindowRenderer::releaseWindowRegistry;
  s.makeListTexts = &zun::CListTexts::make;
  s.releaseListTexts = &zun::CListTexts::release;
  s.makeResamplerChain = &zun::CImageLayerData::makeResamplerChain;
  s.releaseResamplerChain = &zun::CImageLayerData::releaseResamplerChain;
  s.makeFFTSetupCache = &zun::makeFFTSetupCache;
  s.releaseFFTSetupCache = &zun::releaseFFTSetupCache;
  return s;
}

struct CComponentLoader {
  CComponentLoader() {
    zun::CComponent::startup(g_zunEmbeddedResources, zun::systemTypes(), editorState());
    // The view factory the unit's Cocoa view property names, for the host's class lookup.
    objc_registerClassPair(CAudioWrapperAUViewFactory_k4tzrw0e::objcClass());
  }
  ~CComponentLoader() { zun::CComponent::shutdown(); }
};

CComponentLoader s_loader;

void copyText(const zun::CString& text, char* out, int size) {
  if (!out || size <= 0) return;
  const zun::CByteBuffer bytes = text.toUTF8();
  const int n = bytes.size() > 0 ? int(bytes.size()) - 1 : 0;
  const int copied = n < size - 1 ? n : size - 1;
  if (copied > 0) std::memcpy(out, bytes.data(), size_t(copied));
  out[copied] = 0;
}

zun::CAppData* store(int which) {
  switch (which) {
    case 0:
      return zun::CAppData::global();
    case 1:
      return zun::CAppData::group();
    default:
      return zun::CAppData::local();
  }
}

}  // namespace

#define ZUN_EXPORT extern "C" __attribute__((visibility("default")))

ZUN_EXPORT void* zunApplication() {
  return zun::CApplication::instance();
}

ZUN_EXPORT void* zunSharedObject() {
  return zun::CObject::sharedObject();
}

// A root for an instance or an editor view; 0 on success, else the error's first line.
ZUN_EXPORT int zunInitRootObject(void** out, char* message, int size) {
  zun::CApplication* app = zun::CApplication::instance();
  zun::CObject* root = nullptr;
  zun::CError* e = app ? app->initRootObject(&root, zun::CString())
                       : zun::CError::make(nullptr, zun::CString("Sources/Product/Component"),
                                           __LINE__, zun::CString(),
                                           zun::CString("@zunstr_Component_NoApplication No "
                                                        "application."));
  if (e) {
    copyText(*e->lines()[0], message, size);
    zun::CError::free(e);
    return 1;
  }
  *out = root;
  return 0;
}

ZUN_EXPORT unsigned zunRootServerId(void* root) {
  return static_cast<zun::CObject*>(root)->getNotifyServerId();
}

ZUN_EXPORT void zunDestroyRoot(void* root) {
  static_cast<zun::CObject*>(root)->destroy();
}

// The string form of an attribute of the shared object ("" when none).
ZUN_EXPORT void zunSharedAttribute(const char* name, char* out, int size) {
  zun::CObject* shared = zun::CObject::sharedObject();
  copyText(shared ? shared->getAttrString(zun::CString(name)) : zun::CString(), out, size);
}

// Whether the shared object holds the run-time template name.
ZUN_EXPORT int zunSharedHasTemplate(const char* name) {
  zun::CObject* shared = zun::CObject::sharedObject();
  return shared && shared->hasRunTimeTemplate(zun::CString(name)) ? 1 : 0;
}

// Sends the application's log lines to the file at path ("" for none); 0 on success.
ZUN_EXPORT int zunSetLogFile(const char* path) {
  zun::CError* e = zun::CConsole::setLogFilePath(path);
  const int failed = e ? 1 : 0;
  zun::CError::free(e);
  return failed;
}

ZUN_EXPORT int zunWriteString(int which, const char* name, const char* value) {
  return zun::CAppData::writeString(store(which), zun::CString(name), zun::CString(value), nullptr)
             ? 1
             : 0;
}

ZUN_EXPORT void zunReadString(int which, const char* name, char* out, int size) {
  copyText(zun::CAppData::readString(store(which), zun::CString(name), zun::CString()), out, size);
}

// The AudioUnit: the AudioComponent factory and the Component Manager entry point.
ZUN_EXPORT AudioComponentPlugInInterface* CAudioWrapperAUFactory(
    const AudioComponentDescription* desc) {
  return zun::auWrapperFactory(desc);
}

ZUN_EXPORT OSStatus CAudioWrapperAUEntry(ComponentParameters* params, void* storage) {
  return zun::auWrapperEntry(params, storage);
}
