#include "CClassInfo.h"

#include "CError.h"
#include "CObject.h"

namespace zun {

namespace {

struct CRegistryState {
  CPtrList<CClassInfo> classInfos;
  CMap<CString, CTypeRegistry::CCreator> creators;
  CClassInfo plain;
};

CRegistryState& state() {
  static CRegistryState* s = new CRegistryState();  // read by every thread until exit
  return *s;
}

}  // namespace

CClassInfo& CTypeRegistry::plainObjectInfo() {
  return state().plain;
}

CClassInfo* CTypeRegistry::addClassInfo() {
  CClassInfo* info = poolNew<CClassInfo>();
  state().classInfos.add(info);
  return info;
}

CError* CTypeRegistry::registerCreator(const CString& typeId, CObject* (*create)(),
                                       CClassInfo* info) {
  bool inserted = false;
  auto* node = state().creators.findOrInsert(typeId, &inserted);
  if (!inserted)
    return CError::make(nullptr, CString("Sources/Core/CObject"), 1609, CString::empty(),
                        CString("@zunstr_CObject_registerCreator Creator for '%1' has already "
                                "been registered."),
                        typeId);
  node->value.create = create;
  node->value.info = info;
  return nullptr;
}

CError* CTypeRegistry::registerCreators(const CCreatorEntry* table) {
  for (const CCreatorEntry* row = table; row->create; ++row) {
    CClassInfo* info = addClassInfo();
    if (row->registerHandlers) row->registerHandlers(info);
    if (CError* e = registerCreator(CString(row->typeId), row->create, info))
      return CError::make(e, CString("Sources/Core/CApplication"), 181, CString::empty(),
                          CString::empty());
  }
  return nullptr;
}

const CTypeRegistry::CCreator* CTypeRegistry::find(const CString& typeId) {
  auto* node = state().creators.find(typeId);
  return node ? &node->value : nullptr;
}

void CTypeRegistry::releaseAll() {
  CRegistryState& s = state();
  CPtrList<CClassInfo>::deleteRange(s.classInfos.data(), s.classInfos.count(), 0);
  s.classInfos.clear();
  s.creators.clear();
  s.plain.attrSetters.clear();
  s.plain.eventHandlers.clear();
}

}  // namespace zun
