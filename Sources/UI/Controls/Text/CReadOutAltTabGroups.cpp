// The edit box's tab-group ring (a value list under the root view holding the members'
// full names in registration order) and its virtual keyboard pop-up.

#include "CGlobalSettings.h"
#include "CReadOutAlt.h"
#include "CTextView.h"
#include "CValueList.h"
#include "CViewArea.h"
#include "CViewAreaExprStore.h"
#include "CWindowRenderer.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/Controls/CReadOutAlt";

}  // namespace

CError* CReadOutAlt::registerInTabGroup() {
  tabGroupPath = CTextView::tabGroupListNameOf(getAttrString("tab-group"));
  if (!rootCView) return nullptr;
  auto* list = dynamic_cast<CValueList*>(rootCView->findObject(tabGroupPath));
  if (!list) {
    CObject* made = nullptr;
    if (CError* e = rootCView->createChild<CObject>(&made, getAttrString("value-list-manual-tag"),
                                                    tabGroupPath.substring(1, -1), true, nullptr, nullptr))
      return ZUN_LOCATION(kPath, e, getFullName());
    list = dynamic_cast<CValueList*>(made);
    if (!list)
      return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                          CString("@zunstr_CTextView_init_FailTabGroupValueList Unable to create tab "
                                  "group value list"));
  }
  CStringList names(list->titles());
  names.add(getFullName());
  if (CError* e = list->setValues(names)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

void CReadOutAlt::leaveTabGroup() {
  if (tabGroupPath.isEmpty() || !rootCView) return;
  auto* list = dynamic_cast<CValueList*>(rootCView->findObject(tabGroupPath));
  if (!list) return;
  CStringList names(list->titles());
  const int32_t at = names.indexOf(getFullName());
  if (at >= 0) names.remove(at);
  if (CError* e = list->setValues(names)) {
    CError::log(e);
    CError::free(e);
  }
}

CError* CReadOutAlt::moveFocusInTabGroup(bool backwards) {
  if (tabGroupPath.isEmpty() || !rootCView) return nullptr;
  auto* list = dynamic_cast<CValueList*>(rootCView->findObject(tabGroupPath));
  if (!list) return nullptr;
  const CStringList& names = list->titles();
  const int32_t n = names.count();
  int32_t i = names.indexOf(getFullName());
  if (i < 0) return nullptr;
  CView* candidate = nullptr;
  for (int32_t step = 0; step < 2 * n && !candidate; ++step) {
    i = backwards ? (i + n - 1) % n : (i + 1) % n;
    auto* view = dynamic_cast<CView*>(findObject(names.at(i)));
    if (!view || view == this || view->isDisabled()) continue;
    if (!view->getArea() || !view->getArea()->isEffectivelyVisible) continue;
    candidate = view;
  }
  if (!candidate) return nullptr;
  CObject* window = windowObject();
  if (!window) return nullptr;
  CAttrMap data;
  data.findOrInsert(CString("key-focus-view"))->value.setLiteralString(candidate->getFullName());
  data.findOrInsert(CString("is-tab"))->value.setInt(1);
  if (CError* e = window->runEvent(CString("change-key-focus"), data)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

void CReadOutAlt::requestKeyboard() {
  CGlobalSettings* settings = isVirtualKeyboardAllowed ? globalSettings.resolve() : nullptr;
  if (!settings || !settings->getAttrBool("show-virtual-keyboard")) return;
  isKeyboardRequested = 1;
  if (CWindowRenderer* window = getWindow()) window->focusKeepTime = getCurrentTime() + 0.2;
  if (area && area->store) area->store->queueUpdate(area);
}

CError* CReadOutAlt::openKeyboard() {
  isKeyboardRequested = 0;
  CObject* window = windowObject();
  if (!window) return nullptr;
  const CString& last = window->getAttrString("last-virtual-keyboard");
  if (!last.isEmpty()) {
    if (CObject* old = findObject(last)) {
      if (CError* e = old->runEvent(CString("close-window"))) return ZUN_LOCATION(kPath, e, getFullName());
    }
  }
  CAttrMap data;
  data.findOrInsert(CString("popup-tag"))->value.setLiteralString(getAttrString("virtual-keyboard-tag"));
  data.findOrInsert(CString("is-popup-toggle-always-create"))->value.setInt(1);
  data.findOrInsert(CString("window-alignment"))->value.setLiteralString(CString("bottom-local-center"));
  if (CError* e = onPopupToggle(data)) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = window->setAttrLiteral(CString("last-virtual-keyboard"), localPopupWindow, true))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CReadOutAlt::onVirtualKeyboardPress(CAttrMap& data) {
  auto* k = data.find(CString("key"));
  const CString key = k ? k->value.getString() : CString();
  if (key.isEmpty()) return nullptr;
  auto* c = data.find(CString("caps-button"));
  CObject* caps = c ? findObject(c->value.getString()) : nullptr;
  const bool capsOn = caps && caps->getAttrBool("is-active");
  if (key == CString("CAPS") && caps) {
    if (CError* e = caps->setAttrInt(CString("is-active"), capsOn ? 0 : 1, true))
      return ZUN_LOCATION(kPath, e, getFullName());
    return nullptr;
  }
  CAttrMap press;
  press.findOrInsert(CString("is-ctrl"))->value.setInt(0);
  press.findOrInsert(CString("is-shift"))->value.setInt(0);
  press.findOrInsert(CString("keycode"))->value.setInt(CTextView::virtualKeyCode(key, capsOn));
  if (CError* e = runEvent(CString("key-press"), press)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

}  // namespace zun
