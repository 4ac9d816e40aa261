#include "ParamClientTypeRows.h"

#include "CAudioInterfaceClient.h"

namespace zun {

const CCreatorEntry* paramClientTypeRows() {
  static const CCreatorEntry kRows[] = {
      {"audio:interface-client", &CAudioInterfaceClient::create,
       &CAudioInterfaceClient::registerHandlers},
      {"", nullptr, nullptr},
  };
  return kRows;
}

}  // namespace zun
