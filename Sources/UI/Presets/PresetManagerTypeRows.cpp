#include "PresetManagerTypeRows.h"

#include "CPresetManager.h"

namespace zun {

const CCreatorEntry* presetManagerTypeRows() {
  static const CCreatorEntry kRows[] = {
      {"ui:preset-manager", &CPresetManager::create, &CPresetManager::registerHandlers},
      {"", nullptr, nullptr},
  };
  return kRows;
}

}  // namespace zun
