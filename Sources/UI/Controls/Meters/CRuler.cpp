#include "CRuler.h"

#include "CZunMemAllocator.h"

namespace zun {

CObject* CRuler::create() {
  return poolNew<CRuler>();
}

}  // namespace zun
