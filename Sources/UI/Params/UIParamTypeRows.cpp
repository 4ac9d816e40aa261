#include "UIParamTypeRows.h"

#include "CControlArray.h"
#include "CMinMax.h"
#include "CObject.h"
#include "CParamBridge.h"
#include "CParamGroupSelector.h"
#include "CStateSwitch.h"
#include "CUIParam.h"
#include "CUIParamConverter.h"
#include "CDynListColorSwatch.h"
#include "CDynListPresets.h"
#include "CDynListValueList.h"
#include "CPluginControl.h"
#include "CValueList.h"
#include "CValueListAudio.h"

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
      {"ui:value-list-manual", &CValueList::create, &CValueList::registerHandlers},
      {"ui:value-list", &CValueListAudio::create, &CValueListAudio::registerHandlers},
      {"ui:dynlist-value-list", &CDynListValueList::create, &CDynListValueList::registerHandlers},
      {"ui:dynlist-whats-new", &CDynListWhatsNew::create, &CObject::registerHandlers},
      {"ui:dynlist-color-swatch", &CDynListColorSwatch::create, &CObject::registerHandlers},
      {"ui:dynlist-presets", &CDynListPresets::create, &CDynListPresets::registerHandlers},
      {"ui:plugin-control", &CPluginControl::create, &CPluginControl::registerHandlers},
      {"", nullptr, nullptr},
  };
  return kRows;
}

}  // namespace zun
