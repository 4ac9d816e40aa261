#include "UIParamTypeRows.h"

#include "CControlArray.h"
#include "CMinMax.h"
#include "CObject.h"
#include "CParamBridge.h"
#include "CParamGroupSelector.h"
#include "CStateSwitch.h"
#include "CUIParam.h"
#include "CUIParamConverter.h"

namespace zun {

const CCreatorEntry* uiParamTypeRows() {
  static const CCreatorEntry kRows[] = {
      {"ui:param-data", &CObject::create, &CObject::registerHandlers},
      {"ui:state-data", &CObject::create, &CObject::registerHandlers},
      {"ui:state-switch", &CStateSwitch::create, &CObject::registerHandlers},
      {"ui:param-bridge", &CParamBridge::create, &CParamBridge::registerHandlers},
      {"ui:ui-param", &CUIParam::create, &CUIParam::registerHandlers},
      {"ui:ui-param-converter", &CUIParamConverter::create, &CObject::registerHandlers},
      {"ui:param-group-selector", &CParamGroupSelector::create,
       &CParamGroupSelector::registerHandlers},
      {"ui:min-max", &CMinMax::create, &CMinMax::registerHandlers},
      {"ui:control-array", &CControlArray::create, &CControlArray::registerHandlers},
      {"", nullptr, nullptr},
  };
  return kRows;
}

}  // namespace zun
