#pragma once

// "imageset": one image set, loaded from the embedded resource its "file" attribute
// names. Views and markup find images through it by object path and range name.

#include "CImageSet.h"
#include "CObject.h"

namespace zun {

class CImageSetObject : public CObject {
public:
  CImageSetObject() = default;
  ~CImageSetObject() override;

  // Loads the set named by value and replaces the current one on success; an empty name
  // or a read-only object keeps the current set.
  virtual CError* loadImageSet(CAttrValue& value);

  // The image of the range name in the image set at path (from the shared object): the
  // range's first image when it exists, else image 0 when fallback is set. Borrowed;
  // null when there is none.
  static CImage* findImage(const CString& path, const CString& name, bool fallback);

  CImageSet* getImageSet() const { return imageSet; }

  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  // Owned; null until a load succeeds.
  CImageSet* imageSet = nullptr;
};

}  // namespace zun
