#include "CColorSwatch.h"

#include "CDynListColorSwatch.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {
constexpr const char* kPath = "Sources/UI/CColorSwatch";
}  // namespace

CObject* CColorSwatch::create() {
  return poolNew<CColorSwatch>();
}

CError* CColorSwatch::initChilds() {
  if (CError* e = CObject::initChilds())
    return CError::make(e, CString(kPath), __LINE__, getFullName(), CString::empty());
  CDynListColorSwatch::collectColors(this, colorsByIndex);
  return nullptr;
}

}  // namespace zun
