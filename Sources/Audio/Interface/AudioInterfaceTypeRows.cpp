#include "AudioInterfaceTypeRows.h"

#include "CAudioInterfaceBase.h"

namespace zun {

const CCreatorEntry* audioInterfaceTypeRows() {
  static const CCreatorEntry kRows[] = {
      {"audio:interface-base", &CAudioInterfaceBase::create,
       &CAudioInterfaceBase::registerHandlers},
      {"", nullptr, nullptr},
  };
  return kRows;
}

}  // namespace zun
