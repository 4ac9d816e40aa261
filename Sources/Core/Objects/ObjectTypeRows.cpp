#include "ObjectTypeRows.h"

#include "CObject.h"
#include "CStdEventBridge.h"
#include "CTimerQueued.h"

namespace zun {

const CCreatorEntry* objectTypeRows() {
  static const CCreatorEntry kRows[] = {
      {"core:object", &CObject::create, &CObject::registerHandlers},
      {"core:timer", &CTimerQueued::create, &CTimerQueued::registerHandlers},
      {"ui:ui-event-bridge", &CStdEventBridge::create, &CObject::registerHandlers},
      {"", nullptr, nullptr},
  };
  return kRows;
}

}  // namespace zun
