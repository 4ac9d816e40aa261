// Pop-ups a view opens ("popup-toggle"), their creation report, their results and the
// view's answer to a window closer.

#include "CAttrMapValues.h"
#include "CLog.h"
#include "CView.h"
#include "CWindowRenderer.h"
#include "CWindowSharedData.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/CView";
// Names of the views a "popup-result" has passed through, one per line.
constexpr const char* kResultChain = "popup-result-chain";

CError* popupLocated(CError* e, const CString& context) {
  return e ? CError::make(e, CString(kPath), __LINE__, context, CString::empty()) : nullptr;
}

}  // namespace

CError* CView::onPopupClosed() {
  return nullptr;
}

CError* CView::onPopupToggle(CAttrMap& data) {
  const CString tag = attrString(data, "popup-tag");
  const bool alwaysCreate = attrBool(data, "is-popup-toggle-always-create");
  CString waitFor;
  if (!localPopupWindow.isEmpty()) {
    CObject* local = findObject(localPopupWindow);
    if (!local) {
      localPopupWindow = CString();
      isPopupOpen = false;
    } else {
      waitFor = local->getFullName();
      if (CError* e = local->runEvent(CString("close-window")))
        return popupLocated(e, getFullName());
      if (!alwaysCreate) {
        localPopupWindow = CString();
        isPopupOpen = false;
        return nullptr;
      }
    }
  }
  CWindowRenderer* window = getWindow();
  if (CView* top = getTopRootView()) {
    if (CStringMap::CNode* entry = top->popupWindows.find(tag)) {
      if (auto* open = dynamic_cast<CWindowRenderer*>(findObject(entry->value))) {
        waitFor = open->getFullName();
        if (CError* e = open->runEvent(CString("close-window")))
          return popupLocated(e, getFullName());
        if (!alwaysCreate) return nullptr;
      }
    }
  }
  if (tag.isEmpty() || !window || !area || !area->scaleRecord) return nullptr;
  CAttrMap params(data);
  for (const char* key : {"do-showerror", "is-manual-coords", "is-same-width", "shift-x", "shift-y",
                          "tag", "width-modif"})
    params.remove(CString(key));
  params.findOrInsert(CString("opener"))->value.setFromString(getFullName());
  const double S = area->scaleRecord->scale;
  const double k = area->scaleRecord->inversePixelRatio;
  double x, y;
  if (attrBool(data, "is-manual-coords")) {
    x = attrDouble(data, "shift-x") * S;
    y = attrDouble(data, "shift-y") * S;
    params.findOrInsert(CString("is-manual-coords"))->value.setInt(1);
  } else {
    x = area->totalRect.x + attrDouble(data, "shift-x") * S;
    y = area->totalRect.y + area->totalRect.height + attrDouble(data, "shift-y") * S;
  }
  // The window may have moved since its origin was last read (a host moves it unseen).
  if (CError* e = window->runEvent(CString("update-window-origin"))) CError::log(e), CError::free(e);
  params.findOrInsert(CString("window-x"))->value.setDouble(x * k + window->getAttrDouble("actual-x"));
  params.findOrInsert(CString("window-y"))->value.setDouble(y * k + window->getAttrDouble("actual-y"));
  if (attrBool(data, "is-same-width"))
    params.findOrInsert(CString("popup-width"))
        ->value.setDouble(attrDouble(data, "width-modif") + area->totalRect.width / S);
  else
    params.findOrInsert(CString("popup-width"))->value.setFromString("compact");
  params.findOrInsert(CString("window-tag"))->value.setFromString(tag);
  if (!sharedData) return nullptr;
  const CString name = CString("popup-") + CString::fromInt64(int64_t(++sharedData->popupCounter));
  CView* owner = this;
  if (tag == CString("ui:spectrum-editor")) {
    if (CView* top = getTopRootView()) owner = top;
  }
  if (CError* e = sharedData->openPopupWindow(owner->getFullName(), tag, name, &params, waitFor,
                                              attrBool(data, "do-showerror")))
    return popupLocated(e, getFullName());
  return nullptr;
}

CError* CView::onPopupCreated(CAttrMap& data) {
  if (attrBool(data, "is-local-popup")) {
    localPopupWindow = attrString(data, "window");
    isPopupOpen = true;
    return nullptr;
  }
  if (!getWindow()) return nullptr;
  if (CView* top = getTopRootView())
    top->popupWindows.findOrInsert(attrString(data, "window-tag"))->value = attrString(data, "window");
  return nullptr;
}

CError* CView::onPopupResult(CAttrMap& data) {
  const CString& self = getFullName();
  // The views the result came through: a target chain that leads back to any of them
  // would pass it round for ever.
  CStringList chain;
  attrString(data, kResultChain).split(chain, '\n', true, true);
  bool seen = attrString(data, "source") == self;
  for (int32_t i = 0; i < chain.count() && !seen; ++i) seen = *chain[i] == self;
  if (seen || chain.count() >= kMaxPopupResultHops) {
    CConsole::printNamed("Infinite loop caused by popup-result-target", self);
    return nullptr;
  }
  if (CError* e = runCommand(CString("popup-result"), &data)) return popupLocated(e, self);
  const CString& targetPath = getAttrString("popup-result-target");
  if (CObject* target = targetPath.isEmpty() ? nullptr : findObject(targetPath)) {
    CAttrMap forwarded(data);
    forwarded.findOrInsert(CString("source"))->value.setFromString(self);
    CString joined = attrString(data, kResultChain);
    if (!joined.isEmpty()) joined.appendChar('\n');
    forwarded.findOrInsert(CString(kResultChain))->value.setFromString(joined + self);
    if (CError* e = target->runEvent(CString("popup-result"), forwarded))
      return popupLocated(e, self);
  }
  if (CWindowRenderer* window = getWindow()) {
    if (CError* e = window->runEvent(CString("popup-close"))) return popupLocated(e, self);
  }
  return nullptr;
}

CError* CView::onPreCloseWindow(CAttrMap& data) {
  return answerCloseWindow(data, true, false);
}

CError* CView::answerCloseWindow(CAttrMap& data, bool confirm, bool bridged) {
  CAttrMap::CNode* idNode = data.find("queue-id");
  const int32_t id = idNode ? idNode->value.getInt() : 0;
  CObject* closer = nullptr;
  if (CError* e = findObjectChecked(&closer, attrString(data, "window-closer")))
    return popupLocated(e, getFullName());
  CAttrMap answer;
  answer.findOrInsert(CString("queue-id"))->value.setInt(id);
  answer.findOrInsert(CString("window"))->value.setFromString(getFullName());
  const CString event(confirm ? "confirm-close-window" : "deny-close-window");
  if (bridged) {
    closer->runEventBridged(getFullName(), event, answer);
    return nullptr;
  }
  if (CError* e = closer->runEvent(event, answer)) return popupLocated(e, getFullName());
  return nullptr;
}

}  // namespace zun
