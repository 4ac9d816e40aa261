#include "InputTypeRows.h"

#include "CGlobalSettings.h"

namespace zun {

const CCreatorEntry* inputTypeRows() {
  static const CCreatorEntry kRows[] = {
      {"ui:global-settings", &CGlobalSettings::create, &CGlobalSettings::registerHandlers},
      {"", nullptr, nullptr},
  };
  return kRows;
}

}  // namespace zun
