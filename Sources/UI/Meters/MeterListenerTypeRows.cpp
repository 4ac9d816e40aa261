#include "MeterListenerTypeRows.h"

#include "CLevelMeterBase.h"
#include "CLevelMeterListener.h"
#include "CVizExchange.h"

namespace zun {

const CCreatorEntry* meterListenerTypeRows() {
  static const CCreatorEntry kRows[] = {
      {"ui:viz-exchange", &CVizExchange::create, &CVizExchange::registerHandlers},
      {"ui:level-meter-listener", &CLevelMeterListener::create,
       &CLevelMeterListener::registerHandlers},
      {"ui:level-meter-base", &CLevelMeterBase::create, &CLevelMeterBase::registerHandlers},
      {"", nullptr, nullptr},
  };
  return kRows;
}

}  // namespace zun
