#include "GraphTypeRows.h"

#include "CAudioProcessDefBase.h"
#include "CAudioProcessLinkDef.h"
#include "CObject.h"

namespace zun {

const CCreatorEntry* graphTypeRows() {
  static const CCreatorEntry kRows[] = {
      {"audio:process-def", &CAudioProcessDef::create, &CObject::registerHandlers},
      {"audio:process-link", &CAudioProcessLinkDef::create, &CObject::registerHandlers},
      {"audio:process-bypass-state", &CAudioProcessBypassStateDef::create,
       &CObject::registerHandlers},
      {"", nullptr, nullptr},
  };
  return kRows;
}

}  // namespace zun
