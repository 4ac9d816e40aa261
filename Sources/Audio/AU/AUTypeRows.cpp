#include "AUTypeRows.h"

#include "CAudioInterfaceBaseConnectorAU.h"
#include "CObject.h"

namespace zun {

const CCreatorEntry* auTypeRows() {
  static const CCreatorEntry kRows[] = {
      {"audio:interface-base-connector-au", &CAudioInterfaceBaseConnectorAU::create,
       &CObject::registerHandlers},
      {"", nullptr, nullptr},
  };
  return kRows;
}

}  // namespace zun
