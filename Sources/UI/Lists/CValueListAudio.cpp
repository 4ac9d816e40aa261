#include "CValueListAudio.h"

#include "CAudioInterfaceClient.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/Lists/CValueListAudio.cpp";
constexpr const char* kHeader = "Sources/UI/Lists/CValueListAudio.h";

template <CError* (CValueListAudio::*Setter)(CAttrValue&)>
CError* setterThunk(CObject* o, CAttrValue* v) {
  auto* self = static_cast<CValueListAudio*>(o);
  if (CError* e = (self->*Setter)(*v)) return ZUN_LOCATION(kHeader, e, self->getFullName());
  return nullptr;
}

CError* onGroupChangeThunk(CObject* o, CAttrMap* data) {
  auto* self = static_cast<CValueListAudio*>(o);
  if (CError* e = self->onGroupChange(*data)) return ZUN_LOCATION(kHeader, e, self->getFullName());
  return nullptr;
}

}  // namespace

CObject* CValueListAudio::create() {
  return poolNew<CValueListAudio>();
}

void CValueListAudio::registerHandlers(CClassInfo* info) {
  CValueList::registerHandlers(info);
  info->addSetter("routing-label-show-all-groups",
                  &setterThunk<&CValueListAudio::attrRoutingLabelShowAllGroups>);
  info->addSetter("value-count", &setterThunk<&CValueListAudio::attrValueCount>);
  info->addDataHandler("group-change", &onGroupChangeThunk);
}

CError* CValueListAudio::onUIParamChange(CUIParam*, int32_t, int32_t) {
  if (CError* e = rebuild()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CValueListAudio::attrRoutingLabelShowAllGroups(CAttrValue& value) {
  const bool on = value.getBool();
  if (on == m_routingLabelShowAllGroups) return nullptr;
  m_routingLabelShowAllGroups = on;
  return rebuild();
}

CError* CValueListAudio::attrValueCount(CAttrValue& value) {
  const int32_t n = value.getInt();
  if (n == m_valueCount) return nullptr;
  m_valueCount = n;
  return rebuild();
}

CError* CValueListAudio::onGroupChange(CAttrMap& data) {
  int32_t index = -1;
  if (CAttrMap::CNode* n = data.find("index")) {
    bool ok = false;
    index = n->value.getString().toInt(-1, &ok);
    if (!ok) index = -1;
  }
  if (index == m_groupIndex) return nullptr;
  m_groupIndex = index;
  return rebuild();
}

}  // namespace zun
