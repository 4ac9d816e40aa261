#include "TestTypes.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "CError.h"
#include "CObject.h"

namespace zun::test {

void registerTypes(std::initializer_list<CTypeRowsOf> libraries) {
  static std::mutex lock;
  static std::vector<CTypeRowsOf> done;
  static bool plain = false;
  std::lock_guard<std::mutex> hold(lock);
  if (!plain) CObject::registerHandlers(&CTypeRegistry::plainObjectInfo());
  plain = true;
  for (CTypeRowsOf rowsOf : libraries) {
    if (std::find(done.begin(), done.end(), rowsOf) != done.end()) continue;
    done.push_back(rowsOf);
    if (CError* e = CTypeRegistry::registerCreators(rowsOf())) CError::free(e);
  }
}

}  // namespace zun::test
