#include "AppTestSupport.h"

#include "CResourceReader.h"
#include "CSystem.h"

extern const zun::CEmbeddedResource g_zunEmbeddedResources[];

namespace zuntest {

void indexProductResources() {
  static const bool done = [] {
    zun::CEmbeddedResources::index(g_zunEmbeddedResources);
    return true;
  }();
  (void)done;
}

std::string takeMessage(zun::CError* e) {
  if (!e) return "";
  std::string first = utf8(*e->lines()[0]);
  zun::CError::free(e);
  return first;
}

PrefsScope::PrefsScope()
    : m_library("ZUN_USER_LIBRARY_DIR", nullptr), m_oldBundleFolder(zun::CSystem::bundleFolder) {
  ::setenv("ZUN_USER_LIBRARY_DIR", (m_root.path() + "/Library").c_str(), 1);
  zun::CSystem::bundleFolder = zun::CString();
}

PrefsScope::~PrefsScope() {
  zun::CSystem::bundleFolder = m_oldBundleFolder;
}

std::string PrefsScope::prefs() const {
  return utf8(zun::CSystem::getUserPrefsFolder());
}

}  // namespace zuntest
