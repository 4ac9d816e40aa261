#include "ListTypeRows.h"

#include "CDynListColorSwatch.h"
#include "CDynListPresets.h"
#include "CDynListValueList.h"
#include "CObject.h"
#include "CPluginControl.h"
#include "CValueList.h"
#include "CValueListAudio.h"

namespace zun {

const CCreatorEntry* listTypeRows() {
  static const CCreatorEntry kRows[] = {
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
