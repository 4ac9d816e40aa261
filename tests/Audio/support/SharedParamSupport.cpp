#include "SharedParamSupport.h"

#include <cstdlib>
#include <filesystem>

#include "CZunMemAllocator.h"
#include "ParamTestSupport.h"

namespace zun::test {

ScopedStore::ScopedStore() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "zun-shared-param-XXXXXX").string();
  if (mkdtemp(pattern.data())) m_root = pattern;
  if (const char* old = std::getenv("ZUN_USER_LIBRARY_DIR")) {
    m_hadLibrary = true;
    m_oldLibrary = old;
  }
  ::setenv("ZUN_USER_LIBRARY_DIR", (m_root + "/Library").c_str(), 1);
  m_store =
      poolNew<CAppDataLocal>(CString("Tembrik"), CString("Audio Plug-Ins"), CString("Surgewinder"));
}

ScopedStore::~ScopedStore() {
  dropStore();
  if (m_hadLibrary)
    ::setenv("ZUN_USER_LIBRARY_DIR", m_oldLibrary.c_str(), 1);
  else
    ::unsetenv("ZUN_USER_LIBRARY_DIR");
  std::error_code ec;
  if (!m_root.empty()) std::filesystem::remove_all(m_root, ec);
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
