// The edit box's tab-group ring (a value list under the root view holding the members'
// full names in registration order) and its virtual keyboard pop-up.

#include "CGlobalSettings.h"
#include "CReadOutAlt.h"
#include "CTextView.h"
#include "CValueList.h"
#include "CViewArea.h"
#include "CWindowRenderer.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/Controls/CReadOutAlt";

}  // namespace

CError* CReadOutAlt::registerInTabGroup() {
  tabGroupPath = CTextView::tabGroupListNameOf(getAttrString("tab-group"));
  if (CError* e = CTextView::joinTabGroup(this, tabGroupPath, getAttrString("value-list-manual-tag")))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

void CReadOutAlt::leaveTabGroup() {
  CTextView::leaveTabGroup(this, tabGroupPath);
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
  // The keyboard opens in the next layout pass, even when nothing moved.
  if (area && area->store) area->requestReport();
}

CError* CReadOutAlt::openKeyboard() {
  isKeyboardRequested = 0;
  if (!windowObject()) return nullptr;
  if (CError* e = CTextView::openVirtualKeyboard(this)) return ZUN_LOCATION(kPath, e, getFullName());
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
