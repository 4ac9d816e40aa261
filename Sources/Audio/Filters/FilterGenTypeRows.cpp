#include "FilterGenTypeRows.h"

#include "CAudioFilterGenObjects.h"
#include "CObject.h"

namespace zun {

const CCreatorEntry* filterGenTypeRows() {
  static const CCreatorEntry kRows[] = {
      {"audio:fltgen-bypass", &CAudioFilterBypassGenObject::create, &CObject::registerHandlers},
      {"audio:fltgen-firlp", &CAudioFilterFIRLPGenObject::create, &CObject::registerHandlers},
      {"audio:fltgen-hbf", &CAudioFilterHBFGenObject::create, &CObject::registerHandlers},
      {"audio:fltgen-rbj", &CAudioFilterRBJGenObject::create, &CObject::registerHandlers},
      {"audio:fltgen-magnus", &CAudioFilterMagnusGenObject::create, &CObject::registerHandlers},
      {"audio:fltgen-lphp1", &CAudioFilterLPHP1GenObject::create, &CObject::registerHandlers},
      {"audio:fltgen-serial", &CAudioFilterSerialGenObject::create, &CObject::registerHandlers},
      {"audio:fltgen-serial-item", &CAudioFilterSerialGenItemObject::create,
       &CObject::registerHandlers},
      {"audio:fltgen-array", &CAudioFilterGenArrayObject::create, &CObject::registerHandlers},
      {"audio:fltgen-array-item", &CAudioFilterGenArrayItem::create, &CObject::registerHandlers},
      {"", nullptr, nullptr},
  };
  return kRows;
}

}  // namespace zun
