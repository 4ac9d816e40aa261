#include "CWindowSharedData.h"

namespace zun {

CObject* CWindowSharedData::create() {
  return poolNew<CWindowSharedData>();
}

}  // namespace zun
