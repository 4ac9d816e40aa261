// The system's table of type ids: one row per type whose class exists. Each library
// that brings new classes adds its rows here.

#include "CAttrDoubler.h"
#include "CClassInfo.h"
#include "CObject.h"
#include "CSharedAttribute.h"
#include "CStdEventBridge.h"
#include "CTimerQueued.h"

namespace zun {

namespace {

const CCreatorEntry kSystemTypes[] = {
    {"core:attr-doubler", &CAttrDoubler::create, &CAttrDoubler::registerHandlers},
    {"core:object", &CObject::create, &CObject::registerHandlers},
    {"core:shared-attribute", &CSharedAttribute::create, &CSharedAttribute::registerHandlers},
    {"core:timer", &CTimerQueued::create, &CTimerQueued::registerHandlers},
    {"ui:param-data", &CObject::create, &CObject::registerHandlers},
    {"ui:state-data", &CObject::create, &CObject::registerHandlers},
    {"ui:textview-p", &CObject::create, &CObject::registerHandlers},
    {"ui:ui-event-bridge", &CStdEventBridge::create, &CObject::registerHandlers},
    {"", nullptr, nullptr},
};

}  // namespace

const CCreatorEntry* CTypeRegistry::systemTypes() {
  return kSystemTypes;
}

}  // namespace zun
