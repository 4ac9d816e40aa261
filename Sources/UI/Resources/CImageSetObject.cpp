#include "CImageSetObject.h"

#include "CClassRegistration.h"
#include "CZunMemAllocator.h"
#include "private/CEmbeddedLoad.h"

namespace zun {

namespace {
constexpr const char* kPath = "Sources/UI/Resources/CImageSetObject";
constexpr const char* kHeader = "Sources/UI/Resources/CImageSetObject";

}  // namespace

CImageSetObject::~CImageSetObject() {
  poolDelete(imageSet);
}

CError* CImageSetObject::loadImageSet(CAttrValue& value) {
  if (isReadOnly()) return nullptr;
  const CString name = value.getString();
  if (name.isEmpty()) return nullptr;
  CImageSet* loaded = poolNew<CImageSet>();
  if (CError* e = resources_detail::loadEmbedded(*loaded, name)) {
    poolDelete(loaded);
    return ZUN_LOCATION(kPath, e, getFullName());
  }
  poolDelete(imageSet);
  imageSet = loaded;
  return nullptr;
}

CImage* CImageSetObject::findImage(const CString& path, const CString& name, bool fallback) {
  CObject* shared = CObject::sharedObject();
  if (!shared) return nullptr;
  auto* object = dynamic_cast<CImageSetObject*>(shared->findObject(path));
  if (!object || !object->imageSet) return nullptr;
  const CImageSet& set = *object->imageSet;
  const int32_t i = set.findRange(name);
  if (CImage* image = set.getImage(i)) return image;
  return fallback ? set.getImage(0) : nullptr;
}

CObject* CImageSetObject::create() {
  return poolNew<CImageSetObject>();
}

void CImageSetObject::registerHandlers(CClassInfo* info) {
  CObject::registerHandlers(info);
  CClassRegistration<CImageSetObject, kHeader> r(info);
  r.setter<&CImageSetObject::loadImageSet>("file");
}

}  // namespace zun
