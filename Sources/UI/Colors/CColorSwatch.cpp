#include "CColorSwatch.h"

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
  for (CObject* child : getChildren()) {
    if (!child->getAttrBool("is-color")) continue;
    colorsByIndex.findOrInsert(child->getAttrInt("index"))->value = child->getAttrString("color");
  }
  return nullptr;
}

}  // namespace zun
