#include "SharedParamSupport.h"

#include <cstdlib>

#include "CZunMemAllocator.h"
#include "ParamTestSupport.h"

namespace zun::test {

ScopedStore::ScopedStore() {
  if (const char* old = std::getenv("ZUN_USER_LIBRARY_DIR")) {
    m_hadLibrary = true;
    m_oldLibrary = old;
  }
  ::setenv("ZUN_USER_LIBRARY_DIR", (m_root.path() + "/Library").c_str(), 1);
  m_store =
      poolNew<CAppDataLocal>(CString("Tembrik"), CString("Audio Plug-Ins"), CString("Surgewinder"));
}

ScopedStore::~ScopedStore() {
  dropStore();
  if (m_hadLibrary)
    ::setenv("ZUN_USER_LIBRARY_DIR", m_oldLibrary.c_str(), 1);
  else
    ::unsetenv("ZUN_USER_LIBRARY_DIR");
}

void ScopedStore::dropStore() {
  if (m_store) poolDelete(m_store);
  m_store = nullptr;
}

CAudioParamDef* rawDef() {
  CObject* found = sharedRoot()->findObject(CString("shared::defs.raw"));
  if (found) return static_cast<CAudioParamDef*>(found);
  CError* e = nullptr;
  CAudioParamDef* def = makeDef("raw",
                                {{"element-size", "1"},
                                 {"data-type", "raw"},
                                 {"converter", "shared::audio.paramcvt.text"},
                                 {"is-storable", "true"},
                                 {"def-values", "-"}},
                                &e);
  if (e) {
    CError::print(e);
    CError::free(e);
  }
  return def;
}

}  // namespace zun::test
