#include "ProcessFind.h"

namespace zun {

namespace {
constexpr const char* kPath = "Sources/Core/Objects/CObject";
}

CError* findProcessDef(CObject* from, const CString& path, CAudioProcessDefBase** out) {
  *out = nullptr;
  CObject* found = from->findObject(path);
  if (!found)
    return CError::make(nullptr, CString(kPath), __LINE__, from->getFullName(),
                        CString("@zunstr_CObject_findObjectChecked_FindError Unable to find "
                                "object '%1' ('%2') at %3."),
                        path, from->resolvePathName(path), from->getFullName());
  auto* def = dynamic_cast<CAudioProcessDefBase*>(found);
  if (!def)
    return CError::make(nullptr, CString(kPath), __LINE__, from->getFullName(),
                        CString("@zunstr_CObject_findObjectChecked_CastError Incompatible type "
                                "of object '%1' ('%2') at %3."),
                        path, found->getFullName(), from->getFullName());
  *out = def;
  return nullptr;
}

}  // namespace zun
