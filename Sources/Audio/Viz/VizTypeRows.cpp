#include "VizTypeRows.h"

#include "CAudioVizCollector.h"
#include "CObject.h"

namespace zun {

const CCreatorEntry* vizTypeRows() {
  static const CCreatorEntry kRows[] = {
      {"audio:viz-collector", &CAudioVizCollector::create, &CObject::registerHandlers},
      {"", nullptr, nullptr},
  };
  return kRows;
}

}  // namespace zun
