#include "GraphFixture.h"

#include "CNotifyServer.h"
#include "CResourceReader.h"

extern const zun::CEmbeddedResource g_zunGraphTestResources[];

namespace zun::test {

CObject* GraphDescription::s_shared = nullptr;
CError* GraphDescription::s_loadError = nullptr;

bool CapturingConsole::contains(const std::string& text) const {
  for (const std::string& l : lines)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

void GraphDescription::SetUpTestSuite() {
  CEmbeddedResources::index(g_zunGraphTestResources);
  ensureGraphTypes();
  s_shared = poolNew<CObject>(poolNew<CNotifyServer>());
  CObject::setSharedObject(s_shared);
  s_loadError = s_shared->loadXMLData(CString("Graph.xml"), true);
}

void GraphDescription::TearDownTestSuite() {
  CError::free(s_loadError);
  s_loadError = nullptr;
  s_shared->destroy();
  CObject::setSharedObject(nullptr);
}

}  // namespace zun::test
