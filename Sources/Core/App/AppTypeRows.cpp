#include "AppTypeRows.h"

#include "CAttrDoubler.h"
#include "CSharedAttribute.h"

namespace zun {

const CCreatorEntry* appTypeRows() {
  static const CCreatorEntry kRows[] = {
      {"core:attr-doubler", &CAttrDoubler::create, &CAttrDoubler::registerHandlers},
      {"core:shared-attribute", &CSharedAttribute::create, &CSharedAttribute::registerHandlers},
      {"", nullptr, nullptr},
  };
  return kRows;
}

}  // namespace zun
