#include "CSelectorScale.h"

#include <cmath>

#include "CButton.h"
#include "CClassRegistration.h"
#include "CColor.h"
#include "CLog.h"
#include "CSharedAttribute.h"
#include "CStringList.h"
#include "CValueList.h"
#include "CWindowRenderer.h"
#include "CWindowSharedData.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/Controls/CSelectorScale";
constexpr const char* kHeader = "Sources/UI/Controls/CSelectorScale";

double attrNumber(CObject* o, const CString& name) {
  const CString& text = o->getAttrString(name);
  if (text.isEmpty()) return 0.0;
  bool ok = false;
  const double v = text.isWide() ? CString::parseDouble(text.wideData(), &ok) : CString::parseDouble(text.narrowData(), &ok);
  return ok ? v : 0.0;
}

}  // namespace

CSelectorScale::~CSelectorScale() = default;

CObject* CSelectorScale::create() {
  return poolNew<CSelectorScale>();
}

void CSelectorScale::registerHandlers(CClassInfo* info) {
  CView::registerHandlers(info);
  CClassRegistration<CSelectorScale, kHeader> r(info);
  r.setter<&CSelectorScale::attrScale>("scale");
  r.setter<&CSelectorScale::attrScale2>("scale2");
  r.setter<&CSelectorScale::attrScaleUsesr>("scale-usesr");
  r.dataHandler<&CSelectorScale::onSelectScale>("select-scale");
}

CError* CSelectorScale::init() {
  if (CError* e = CView::init()) return ZUN_LOCATION(kPath, e, getFullName());
  useSecondScale = false;
  return nullptr;
}

CError* CSelectorScale::initChilds() {
  if (CError* e = CView::initChilds()) return ZUN_LOCATION(kPath, e, getFullName());
  dropdownButton.init(this, CString(), CString(), nullptr, CString("dropdown-button-path"));
  scaleStore.init(this, CString(), CString(), nullptr, CString("shared-attribute"));
  scaleStore2.init(this, CString(), CString(), nullptr, CString("shared-attribute2"));
  if (CError* e = updateTitle()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CString CSelectorScale::percentTitle(double scale) {
  double percent = std::isfinite(scale) ? CColor::roundHalfAway(scale * 100.0) : 0.0;
  // A percentage past 32 bits is no scale anyone can choose; it reads as 0.
  if (!(std::fabs(percent) < 2147483647.0)) percent = 0.0;
  return CString::fromInt(int32_t(percent)) + "%";
}

CError* CSelectorScale::updateTitle() {
  CButton* button = dropdownButton.resolve();
  if (!button) return nullptr;
  const CString title = percentTitle(attrNumber(this, CString("scale")));
  if (CError* e = button->setAttr(CString("title"), title, true)) return ZUN_LOCATION(kPath, e, getFullName());
  auto* list = dynamic_cast<CValueList*>(findObject(CString(".ui-scale-titles")));
  if (!list) return nullptr;
  const CStringList& entries = list->items();
  for (int32_t i = 0; i < entries.count(); ++i) {
    const CString& entry = entries.at(i);
    const int32_t cut = entry.findLast(CString(";"));
    if (cut < 0 || !(entry.substring(0, cut) == title)) continue;
    if (CError* e = button->setAttrInt(CString("selected-item"), i, true)) return ZUN_LOCATION(kPath, e, getFullName());
    return nullptr;
  }
  return nullptr;
}

CError* CSelectorScale::attrScale(CAttrValue&) {
  return updateTitle();
}

CError* CSelectorScale::attrScale2(CAttrValue&) {
  return updateTitle();
}

CError* CSelectorScale::attrScaleUsesr(CAttrValue&) {
  useSecondScale = false;
  if (CError* e = updateTitle()) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = applyScale(attrNumber(this, CString("scale")))) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CSelectorScale::onSelectScale(CAttrMap& data) {
  auto* t = data.find(CString("text"));
  const CString text = t ? t->value.getString() : CString();
  CStringList pieces;
  text.split(pieces, ';', false, true);
  if (pieces.count() != 2) return nullptr;
  const CString& piece = pieces.at(1);
  const double s = piece.isWide() ? CString::parseDouble(piece.wideData()) : CString::parseDouble(piece.narrowData());
  if (CError* e = applyScale(s)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CSelectorScale::announceToWindows(int32_t mode) {
  if (!sharedData) return nullptr;
  CStringList names(sharedData->windows);
  for (int32_t i = 0; i < names.count(); ++i) {
    auto* window = dynamic_cast<CWindowRenderer*>(findObject(names.at(i)));
    if (!window || window->closePending) continue;
    CAttrMap data;
    data.findOrInsert(CString("mode"))->value.setInt(mode);
    if (CError* e = window->runEvent(CString("update-window-scale"), data)) return ZUN_LOCATION(kPath, e, getFullName());
  }
  return nullptr;
}

CError* CSelectorScale::applyScale(double s) {
  CSharedAttribute* store = scaleStore.resolve();
  if (!store || !scaleStore2.resolve()) return nullptr;
  // No window can be built at a scale of 0, below it or at no number at all: such a
  // choice is dropped rather than stored for every instance. The scale is stored with four
  // decimals, so it is what they keep that must be above 0 (1e-05 would store 0.0000).
  const double tenThousandths =
      std::isfinite(s) && s * 10000.0 < 9.2e18 ? CColor::roundHalfAway(s * 10000.0) : 0.0;
  if (!(tenThousandths >= 1.0)) {
    CConsole::printNamed("Scale refused: not a number above 0", getFullName());
    return nullptr;
  }
  CObject* root = getRoot();
  const double v = root ? attrNumber(root, CString("VisualScale")) : 0.0;
  const bool fromStore = std::fabs(v) * 2.220446e-16 >= std::fabs(v);
  if (fromStore) {
    if (CError* e = announceToWindows(1)) return ZUN_LOCATION(kPath, e, getFullName());
  }
  CString text;
  CString::fromFixed(text, int64_t(tenThousandths), 4);
  if (CError* e = store->setValue(text)) return ZUN_LOCATION(kPath, e, getFullName());
  if (fromStore) {
    if (CError* e = announceToWindows(2)) return ZUN_LOCATION(kPath, e, getFullName());
  }
  return nullptr;
}

}  // namespace zun
