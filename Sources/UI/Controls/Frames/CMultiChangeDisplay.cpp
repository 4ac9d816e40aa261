#include "CMultiChangeDisplay.h"

#include <algorithm>

#include "CClassRegistration.h"
#include "CUIParam.h"
#include "CUIParamController.h"
#include "CValueList.h"
#include "CViewArea.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/Controls/CMultiChangeDisplay";
constexpr const char* kHeader = "Sources/UI/Controls/CMultiChangeDisplay";

}  // namespace

CMultiChangeDisplay::~CMultiChangeDisplay() = default;

CObject* CMultiChangeDisplay::create() {
  return poolNew<CMultiChangeDisplay>();
}

void CMultiChangeDisplay::registerHandlers(CClassInfo* info) {
  CFrame::registerHandlers(info);
  CClassRegistration<CMultiChangeDisplay, kHeader> r(info);
  r.setter<&CMultiChangeDisplay::attrElement>("element");
  r.setter<&CMultiChangeDisplay::attrOffsetY>("offset-y");
}

CError* CMultiChangeDisplay::init() {
  if (CError* e = CFrame::init()) return ZUN_LOCATION(kPath, e, getFullName());
  element = getAttrInt("element");
  offsetY = getAttrDouble("offset-y");
  shown = false;
  owner.init(this, CString(), CString(), nullptr, CString("owner-path"));
  owner.reportMissing = true;
  controller.init(this, CString(), CString(), nullptr, CString("ui-param-controller-path"));
  controller.reportMissing = true;
  return nullptr;
}

CError* CMultiChangeDisplay::attrOffsetY(CAttrValue& value) {
  offsetY = value.getDouble();
  return nullptr;
}

CError* CMultiChangeDisplay::attrElement(CAttrValue& value) {
  element = value.getInt();
  return nullptr;
}

CError* CMultiChangeDisplay::show(bool on) {
  CUIParamController* c = controller.resolve();
  if (!c || on == shown) return nullptr;
  if (on) {
    if (CError* e = setState(CString("show"), false)) return ZUN_LOCATION(kPath, e, getFullName());
  } else if (CError* e = unsetState(CString("show"), false)) {
    return ZUN_LOCATION(kPath, e, getFullName());
  }
  c->setMultiGroupEdit(on);
  shown = on;
  return nullptr;
}

CError* CMultiChangeDisplay::collectItems(CStringList& names, CStringList& values) {
  names.clear();
  values.clear();
  CUIParamController* c = controller.resolve();
  if (!c || !c->uiParam()) return nullptr;
  CValueList* list = nullptr;
  if (CError* e = findObjectByAttr(&list, CString("active-audio-groups"), true)) return ZUN_LOCATION(kPath, e, getFullName());
  const CStringList& entries = list->items();
  for (int32_t i = 0; i < entries.count(); ++i) {
    CStringList pieces;
    entries.at(i).split(pieces, ';', true, true);
    if (pieces.count() != 2) continue;
    const int32_t group = pieces.at(1).toInt(0);
    names.add(pieces.at(0));
    values.add(c->uiParam()->getValueText(element, -1, group - 1, 0));
  }
  return nullptr;
}

double CMultiChangeDisplay::placeX(double ownerX, double ownerWidth, double width, double windowWidth) {
  // The window's left edge is applied last, so that it wins over the right one.
  return std::max(-ownerX, std::min(windowWidth - width - ownerX, (ownerWidth - width) / 2.0));
}

CError* CMultiChangeDisplay::updateItems() {
  CView* ownerView = owner.resolve();
  if (!shown || !ownerView) return nullptr;
  CStringList names, values;
  if (CError* e = collectItems(names, values)) return ZUN_LOCATION(kPath, e, getFullName());
  CView* items = nullptr;
  if (CError* e = findObjectChecked(&items, CString(".items"))) return ZUN_LOCATION(kPath, e, getFullName());
  const int32_t n = names.count();
  while (items->getChildren().count() < n) {
    CView* line = nullptr;
    if (CError* e = items->createChild(&line, getAttrString("multichange-item-tag"), CString("item"), true, nullptr, nullptr))
      return ZUN_LOCATION(kPath, e, getFullName());
  }
  for (int32_t i = items->getChildren().count() - 1; i >= n; --i) {
    CObject* surplus = items->getChildren()[i];
    if (CError* e = surplus->setAttrInt(CString("is-hidden"), 1, true)) return ZUN_LOCATION(kPath, e, getFullName());
    surplus->releaseBridged();
  }
  for (int32_t i = 0; i < n; ++i) {
    CObject* line = items->getChildren()[i];
    if (CError* e = line->setAttrLiteral(CString("group-name"), names.at(i), true)) return ZUN_LOCATION(kPath, e, getFullName());
    if (CError* e = line->setAttrLiteral(CString("value"), values.at(i), true)) return ZUN_LOCATION(kPath, e, getFullName());
  }
  if (CError* e = ensureLayout()) return ZUN_LOCATION(kPath, e, getFullName());
  const double windowWidth = rootCView ? rootCView->lastTotal.width : 0.0;
  const double x = placeX(ownerView->lastTotal.x, ownerView->lastTotal.width, lastTotal.width, windowWidth);
  if (area) {
    area->setOuterBorderLeft(x);
    area->setOuterBorderTop(offsetY * windowScale());
  }
  return nullptr;
}

}  // namespace zun
