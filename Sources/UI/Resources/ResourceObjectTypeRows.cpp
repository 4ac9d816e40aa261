#include "ResourceObjectTypeRows.h"

#include "CFontObject.h"
#include "CImageSetObject.h"
#include "CObject.h"

namespace zun {

const CCreatorEntry* resourceObjectTypeRows() {
  static const CCreatorEntry kRows[] = {
      {"font", &CFontObject::create, &CObject::registerHandlers},
      {"imageset", &CImageSetObject::create, &CImageSetObject::registerHandlers},
      {"", nullptr, nullptr},
  };
  return kRows;
}

}  // namespace zun
