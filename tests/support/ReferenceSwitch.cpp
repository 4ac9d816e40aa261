#include "ReferenceSwitch.h"

#include <cstdlib>

namespace zun::test {

bool rewritingReferences() {
  return std::getenv(kWriteReferencesVariable) != nullptr;
}

}  // namespace zun::test
