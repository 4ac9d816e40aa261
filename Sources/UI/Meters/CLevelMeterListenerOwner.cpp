#include "CLevelMeterListenerOwner.h"

#include "CLevelMeterListener.h"
#include "CObject.h"
#include "CValueList.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/CLevelMeterListenerOwner";

}  // namespace

int32_t CLevelMeterListenerOwner::comboModeOf(const CString& keyword) {
  static const char* const kNames[] = {"sum", "max", "min", "avg", "rms"};
  for (int32_t i = 0; i < 5; ++i)
    if (keyword == CString(kNames[i])) return i;
  return -1;
}

CError* CLevelMeterListenerOwner::initOwner(CObject* view) {
  layoutChanged = true;
  levelMode = comboModeOf(view->getAttrString("combo-mode"));
  if (levelMode < 0)
    return CError::make(nullptr, CString(kPath), __LINE__, view->getFullName(),
                        CString("@zunstr_CLevelMeterBase_init_InvalidComboMode Invalid combo mode."));
  peakMode = comboModeOf(view->getAttrString("combo-mode-peak"));
  if (peakMode < 0)
    return CError::make(nullptr, CString(kPath), __LINE__, view->getFullName(),
                        CString("@zunstr_CLevelMeterBase_init_InvalidComboModePeak Invalid peak "
                                "combo mode."));
  CValueList* channels = nullptr;
  CValueList* labels = nullptr;
  if (view->getAttrBool("use-channel-routing")) {
    if (CError* e = view->findObjectByAttr(&channels, CString("audio-channels-list"), false))
      return ZUN_LOCATION(kPath, e, view->getFullName());
    if (CError* e = view->findObjectByAttr(&labels, CString("audio-in-channel-labels"), false))
      return ZUN_LOCATION(kPath, e, view->getFullName());
  }
  for (CObject* child : view->getChildren()) {
    auto* listener = dynamic_cast<CLevelMeterListener*>(child);
    if (!listener) continue;
    listeners.add(listener);
    listener->setOwner(listeners.count() - 1, channels, labels);
  }
  return nullptr;
}

}  // namespace zun
