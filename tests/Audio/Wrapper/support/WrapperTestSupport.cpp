#include "WrapperTestSupport.h"

#include <cstdlib>
#include <string>

#include "Application.h"
#include "CApplication.h"
#include "CAudioParamRegistry.h"
#include "CClassInfo.h"
#include "CParamInterfaceBaseConnector.h"
#include "CResourceReader.h"
#include "ScratchFolder.h"
#include "AppTypeRows.h"
#include "AudioInterfaceTypeRows.h"
#include "AudioTypeRows.h"
#include "FilterGenTypeRows.h"
#include "GraphTypeRows.h"
#include "ObjectTypeRows.h"
#include "ProcessTypeRows.h"
#include "RegistryTypeRows.h"
#include "TestTypes.h"
#include "VizCollectorTypeRows.h"

extern const zun::CEmbeddedResource g_zunEmbeddedResources[];

using namespace zun;

namespace zuntest {

namespace {

// The transport of the tests: updates wait in the per-client queues.
class QueueConnector : public CParamInterfaceBaseConnector {
public:
  static CObject* create() { return poolNew<QueueConnector>(); }
  void sendBaseData(uint32_t clientId, CByteBuffer& message) override {
    queueForActiveClients(clientId, message);
  }
};

const CCreatorEntry kConnectorType[] = {
    {"audio:interface-base-connector-au", &QueueConnector::create, &CObject::registerHandlers},
    {"", nullptr, nullptr},
};

bool setUp() {
  if (zun::test::useScratchLibrary("wrapper-test-").empty()) return false;
  // The component's own start-up: app-data stores, threads, application, shared object.
  CComponent::startup(g_zunEmbeddedResources, zun::test::typeTable({&zun::objectTypeRows, &zun::appTypeRows, &zun::audioTypeRows, &zun::registryTypeRows, &zun::graphTypeRows, &zun::vizCollectorTypeRows, &zun::audioInterfaceTypeRows, &zun::processTypeRows, &zun::filterGenTypeRows}));
  // Taken down at exit as an unloading component is, so what the application holds is freed
  // (the leak check cannot see into pooled blocks that stay alive).
  std::atexit([] { CComponent::shutdown(); });
  if (!CApplication::instance()) return false;
  // The host binding's transport, where the product does not register one of its own.
  if (!CTypeRegistry::find(CString("audio:interface-base-connector-au")))
    if (CError* e = CTypeRegistry::registerCreators(kConnectorType)) CError::free(e);
  const CString failure = CApplication::setupFailure();
  if (!failure.isEmpty()) {
    std::printf("%s\n", utf8(failure).c_str());
    return false;
  }
  return true;
}

}  // namespace

bool ensureApplication() {
  static const bool ok = setUp();
  return ok;
}

std::string utf8(const CString& s) {
  const CByteBuffer bytes = s.toUTF8();
  std::string out(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  while (!out.empty() && out.back() == 0) out.pop_back();
  return out;
}

CObject* project() {
  CObject* shared = CObject::sharedObject();
  return shared ? shared->findChild(CString("project")) : nullptr;
}

ProjectScope::ProjectScope(std::initializer_list<std::pair<const char*, const char*>> attrs) {
  CObject* p = project();
  for (const auto& [name, value] : attrs) {
    m_saved.emplace_back(name, utf8(p->getAttrString(CString(name))));
    CError::free(p->setAttrLiteral(CString(name), CString(value), true));
  }
}

ProjectScope::~ProjectScope() {
  CObject* p = project();
  for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
    CError::free(p->setAttrLiteral(CString(it->first.c_str()), CString(it->second.c_str()), true));
}

std::string TestWrapper::start() {
  if (CError* e = init()) return takeMessage(e);
  postInit();
  return std::string();
}

CAudioParam* TestWrapper::param(const char* fullName) {
  return getParamCollector()->acquireParam(CString(fullName));
}

double TestWrapper::value(const char* fullName, int32_t group, int32_t element) {
  CAudioParam* p = param(fullName);
  CAudioParamLock lock(p, nullptr);
  return p->getValue(group, element);
}

std::string TestWrapper::text(const char* fullName, int32_t group, int32_t element) {
  CAudioParam* p = param(fullName);
  CAudioParamLock lock(p, nullptr);
  return utf8(p->getString(group, element));
}

void TestWrapper::setValue(const char* fullName, double v, int32_t group) {
  param(fullName)->setValue(group, nullptr, nullptr, v);
}

void TestWrapper::queue(int32_t type, int32_t frame, int32_t index, double v) {
  CAudioWrapperEvent e;
  e.frame = frame;
  e.type = type;
  if (type == CAudioWrapperEvent::kParam) {
    e.param.index = index;
    e.param.value = v;
  }
  queueEvent(e);
}

}  // namespace zuntest
