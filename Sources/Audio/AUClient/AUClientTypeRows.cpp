#include "AUClientTypeRows.h"

#include "CAudioInterfaceClientConnectorAU.h"
#include "CObject.h"

namespace zun {

const CCreatorEntry* auClientTypeRows() {
  static const CCreatorEntry kRows[] = {
      {"audio:interface-client-connector-au", &CAudioInterfaceClientConnectorAU::create,
       &CAudioInterfaceClientConnectorAU::registerHandlers},
      {"", nullptr, nullptr},
  };
  return kRows;
}

}  // namespace zun
