#pragma once

// Fixtures of the shared-parameter tests: a store in a temporary preferences folder of
// its own, and the raw definition next to the float and text ones.

#include <string>

#include "CAppData.h"
#include "CAudioParamDef.h"
#include "ScratchFolder.h"

namespace zun::test {

// A local app-data store whose folder lies in a fresh temporary folder, removed with it.
class ScopedStore {
public:
  ScopedStore();
  ~ScopedStore();
  ScopedStore(const ScopedStore&) = delete;
  ScopedStore& operator=(const ScopedStore&) = delete;
  CAppData* store() { return m_store; }
  // Destroys the store early (its listeners are let go); store() is null after.
  void dropStore();

private:
  CScratchFolder m_root{"zun-shared-param-"};
  std::string m_oldLibrary;
  bool m_hadLibrary = false;
  CAppData* m_store = nullptr;
};

// "values.raw": raw data, one element defaulting to an empty item.
CAudioParamDef* rawDef();

}  // namespace zun::test
