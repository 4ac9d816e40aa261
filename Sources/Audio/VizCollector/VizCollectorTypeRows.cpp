#include "VizCollectorTypeRows.h"

#include "CAudioVizCollector.h"
#include "CObject.h"

namespace zun {

const CCreatorEntry* vizCollectorTypeRows() {
  static const CCreatorEntry kRows[] = {
      {"audio:viz-collector", &CAudioVizCollector::create, &CObject::registerHandlers},
      {"", nullptr, nullptr},
  };
  return kRows;
}

}  // namespace zun
