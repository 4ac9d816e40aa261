#include "RegistryTypeRows.h"

#include "CAudioCCTable.h"
#include "CAudioExtParam.h"
#include "CAudioParamRegistry.h"
#include "CObject.h"

namespace zun {

const CCreatorEntry* registryTypeRows() {
  static const CCreatorEntry kRows[] = {
      {"audio:param-registry", &CAudioParamRegistry::create, &CObject::registerHandlers},
      {"audio:ext-param", &CAudioExtParam::create, &CObject::registerHandlers},
      {"audio:ext-param-list", &CAudioExtParamList::create, &CObject::registerHandlers},
      {"audio:cctable", &CAudioCCTable::create, &CObject::registerHandlers},
      {"", nullptr, nullptr},
  };
  return kRows;
}

}  // namespace zun
