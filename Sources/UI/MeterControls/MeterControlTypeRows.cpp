#include "MeterControlTypeRows.h"

#include "CGraphLogLines.h"
#include "CLevelMeter.h"
#include "CLevelMeterGraph.h"
#include "CRuler.h"
#include "CRulerArea.h"
#include "CView.h"

namespace zun {

const CCreatorEntry* meterControlTypeRows() {
  static const CCreatorEntry kRows[] = {
      {"ui:level-meter", &CLevelMeter::create, &CLevelMeter::registerHandlers},
      {"ui:level-meter-graph", &CLevelMeterGraph::create, &CLevelMeterGraph::registerHandlers},
      {"ui:graph-log-lines", &CGraphLogLines::create, &CGraphLogLines::registerHandlers},
      {"ui:ruler", &CRuler::create, &CRuler::registerHandlers},
      {"ui:ruler-area", &CRulerArea::create, &CView::registerHandlers},
      {"", nullptr, nullptr},
  };
  return kRows;
}

}  // namespace zun
