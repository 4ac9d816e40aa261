#include "PresetControlTypeRows.h"

#include "CHistory.h"
#include "CInstancePresetSelector.h"
#include "CParamGroupController.h"
#include "CQuickPresetSelector.h"

namespace zun {

const CCreatorEntry* presetControlTypeRows() {
  static const CCreatorEntry kRows[] = {
      {"ui:history", &CHistory::create, &CHistory::registerHandlers},
      {"ui:instance-preset-selector", &CInstancePresetSelector::create,
       &CInstancePresetSelector::registerHandlers},
      {"ui:quick-preset-selector", &CQuickPresetSelector::create,
       &CQuickPresetSelector::registerHandlers},
      {"ui:param-group-controller", &CParamGroupController::create,
       &CParamGroupController::registerHandlers},
      {"", nullptr, nullptr},
  };
  return kRows;
}

}  // namespace zun
