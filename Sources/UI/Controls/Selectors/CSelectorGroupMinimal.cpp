#include "CSelectorGroupMinimal.h"

#include "CClassRegistration.h"
#include "CControlArray.h"
#include "CParamGroupSelector.h"
#include "CValueList.h"
#include "CWindowSharedData.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/Controls/CSelectorGroupMinimal";
constexpr const char* kHeader = "Sources/UI/Controls/CSelectorGroupMinimal";

}  // namespace

CSelectorGroupMinimal::~CSelectorGroupMinimal() = default;

CObject* CSelectorGroupMinimal::create() {
  return poolNew<CSelectorGroupMinimal>();
}

void CSelectorGroupMinimal::registerHandlers(CClassInfo* info) {
  CView::registerHandlers(info);
  CClassRegistration<CSelectorGroupMinimal, kHeader> r(info);
  r.handler<&CSelectorGroupMinimal::onUpdate>("update");
  r.handler<&CSelectorGroupMinimal::onUpdateHint>("update-hint");
}

CError* CSelectorGroupMinimal::initChilds() {
  if (CError* e = CView::initChilds()) return ZUN_LOCATION(kPath, e, getFullName());
  hintTemplate = getAttrString("hint");
  channelList.init(this, CString(), CString(), nullptr, CString("audio-channel-list"));
  channelList.reportMissing = true;
  channelList.listen(CString("values-changed"), CString("update-hint"));
  groupList.init(this, CString(), CString(), nullptr, CString("audio-group-list"));
  groupList.reportMissing = true;
  groupList.listen(CString("values-changed"), CString("update"));
  groupSelector.init(this, CString(), CString(), nullptr, CString("group-selector"));
  groupSelector.reportMissing = true;
  groupSelector.listen(CString("group-change"), CString("update"));
  if (CError* e = onUpdate()) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = onUpdateHint()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CSelectorGroupMinimal::selectGroup(int32_t g, bool select) {
  CControlArray* valueSelector = nullptr;
  if (CError* e = findObjectByAttr(&valueSelector, CString("value-selector"), true))
    return ZUN_LOCATION(kPath, e, getFullName());
  int32_t item = 0;
  if (CValueList* groups = groupList.resolve()) {
    const CStringList& entries = groups->titles();
    for (int32_t i = 0; i < entries.count(); ++i)
      if (CParamGroupSelector::parseGroupIndex(entries.at(i)) == g) {
        item = i;
        break;
      }
  }
  if (item != currentItem || g != currentGroup) {
    currentItem = item;
    currentGroup = g;
    CAttrMap data;
    data.findOrInsert(CString("index"))->value.setInt(item);
    data.findOrInsert(CString("object-value-string"))->value.setLiteralString(CString(";") + CString::fromInt(g));
    data.findOrInsert(CString("is-internal"))->value.setInt(1);
    if (CError* e = valueSelector->runEvent(CString("popup-result"), data)) return ZUN_LOCATION(kPath, e, getFullName());
  }
  if (select) {
    // The group selector is required; without one nothing is selected.
    if (CParamGroupSelector* selector = groupSelector.resolve()) {
      if (CError* e = selector->selectIndex(g)) return ZUN_LOCATION(kPath, e, getFullName());
    }
  }
  return nullptr;
}

CError* CSelectorGroupMinimal::onPopupResult(CAttrMap& data) {
  if (CError* e = CView::onPopupResult(data)) return ZUN_LOCATION(kPath, e, getFullName());
  auto* text = data.find(CString("object-value-string"));
  const int32_t g = CParamGroupSelector::parseGroupIndex(text ? text->value.getString() : CString());
  auto* internal = data.find(CString("is-internal"));
  const bool isInternal = internal && internal->value.getBool();
  if (CError* e = selectGroup(g, !isInternal)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CSelectorGroupMinimal::onUpdate() {
  CParamGroupSelector* selector = groupSelector.resolve();
  // Without the group selector there is no current group to show.
  if (!selector) return nullptr;
  if (CError* e = selectGroup(selector->getGroupIndex(), false)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CString CSelectorGroupMinimal::fillHint(const CString& hintTemplate, const CString& text) {
  CString hint = hintTemplate;
  const CString marker("%s");
  for (int32_t at = hint.find(marker, 0); at >= 0; at = hint.find(marker, at + text.length()))
    hint.replace(at, marker.length(), text);
  return hint;
}

CError* CSelectorGroupMinimal::onUpdateHint() {
  CValueList* channels = channelList.resolve();
  if (!channels) return nullptr;
  CString text;
  const CStringList& titles = channels->titles();
  for (int32_t i = 0; i < titles.count(); ++i) {
    if (i > 0) text.append(CString(", "));
    text.append(titles.at(i));
  }
  if (text.isEmpty()) text = CString("N/A");
  if (CError* e = setAttrLiteral(CString("hint"), fillHint(hintTemplate, text), true))
    return ZUN_LOCATION(kPath, e, getFullName());
  if (sharedData) {
    if (CError* e = sharedData->setHintView()) return ZUN_LOCATION(kPath, e, getFullName());
  }
  return nullptr;
}

}  // namespace zun
