#include "CAudioEnv.h"

namespace zun {

CObject* CAudioEnv::create() {
  return poolNew<CAudioEnv>();
}

}  // namespace zun
