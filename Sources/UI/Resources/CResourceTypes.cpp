#include "CResourceTypes.h"

#include "CFontObject.h"
#include "CImageSetObject.h"

namespace zun {

namespace {
const CCreatorEntry kResourceTypes[] = {
    {"font", &CFontObject::create, &CFontObject::registerHandlers},
    {"imageset", &CImageSetObject::create, &CImageSetObject::registerHandlers},
    {"", nullptr, nullptr},
};
}  // namespace

const CCreatorEntry* CResourceTypes::table() {
  return kResourceTypes;
}

CError* CResourceTypes::registerAll() {
  return CTypeRegistry::registerCreators(kResourceTypes);
}

}  // namespace zun
