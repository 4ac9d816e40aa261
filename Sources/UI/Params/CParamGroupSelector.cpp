#include "CParamGroupSelector.h"

namespace zun {

CError* CParamGroupSelector::sendGroupChange(int32_t index) {
  CAttrMap data;
  data.findOrInsert("index")->value.setInt(index);
  if (CError* e = sendEvent(CString("group-change"), data, false))
    return ZUN_LOCATION("Sources/UI/Params/CParamGroupSelector.cpp", e, getFullName());
  return nullptr;
}

}  // namespace zun
