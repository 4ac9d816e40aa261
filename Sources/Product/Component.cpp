// The component's static initialiser and unload, and the two entry points through which a
// host builds the AudioUnit: the whole of its interface.

#include "Application.h"
#include "CAudioWrapperAUEntry.h"
#include "CAudioProcessBase.h"
#include "CAudioVizSlotManager.h"
#include "CAudioWrapperAUView.h"
#include "CClassInfo.h"
#include "CImageLayerData.h"
#include "CKeyFocusHolder.h"
#include "CLevelMeterGraph.h"
#include "CListTexts.h"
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

}  // namespace

#define ZUN_EXPORT extern "C" __attribute__((visibility("default")))

// The AudioUnit: the AudioComponent factory and the Component Manager entry point.
ZUN_EXPORT AudioComponentPlugInInterface* CAudioWrapperAUFactory(
    const AudioComponentDescription* desc) {
  return zun::auWrapperFactory(desc);
}

ZUN_EXPORT OSStatus CAudioWrapperAUEntry(ComponentParameters* params, void* storage) {
  return zun::auWrapperEntry(params, storage);
}
