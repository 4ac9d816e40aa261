// State blobs from a host: restored into one running instance, as received and wrapped
// in a valid tagged block (so that the preset and bank readers see the bytes too).

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Application.h"
#include "CAppData.h"
#include "CAudioWrapper.h"
#include "CClassInfo.h"
#include "CParamInterfaceBaseConnector.h"
#include "CResourceReader.h"
#include "CWriteSeqBuffer.h"
#include "SystemTypes.h"

extern const zun::CEmbeddedResource g_zunEmbeddedResources[];

using namespace zun;

namespace {

class FuzzConnector : public CParamInterfaceBaseConnector {
public:
  static CObject* create() { return poolNew<FuzzConnector>(); }
  void sendBaseData(uint32_t clientId, CByteBuffer& message) override {
    queueForActiveClients(clientId, message);
  }
};

const CCreatorEntry kConnectorType[] = {
    {"audio:interface-base-connector-au", &FuzzConnector::create, &CObject::registerHandlers},
    {"", nullptr, nullptr},
};

class FuzzWrapper : public CAudioWrapper {
public:
  void hostParamValueChanged(uint32_t) override {}
  void onProgramChanged(const CAudioParamRegistryUpdate*) override {}
  void hostBeginGesture(uint32_t) override {}
  void hostEndGesture(uint32_t) override {}
};

FuzzWrapper* g_instance = nullptr;

// The instance lives for the whole run; at exit it goes before the component's teardown.
void tearDown() {
  delete g_instance;
  g_instance = nullptr;
  CComponent::shutdown();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  CComponent::startup(g_zunEmbeddedResources, systemTypes());
  if (!CTypeRegistry::find(CString("audio:interface-base-connector-au")))
    CError::free(CTypeRegistry::registerCreators(kConnectorType));
  g_instance = new FuzzWrapper();
  if (CError* e = g_instance->init()) {
    CError::print(e);
    CError::free(e);
    __builtin_trap();
  }
  g_instance->postInit();
  std::atexit(tearDown);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  FuzzWrapper* w = g_instance;
  const bool isProgram = (data[0] & 1) == 0;
  const bool withHeader = (data[0] & 2) != 0;
  CError::free(w->restoreState(data + 1, size - 1, isProgram, withHeader));
  // The same bytes as a well-formed block's payload.
  CByteBuffer payload;
  payload.resize(uint32_t(size - 1));
  for (size_t i = 1; i < size; ++i) payload.data()[i - 1] = data[i];
  CWriteSeqBuffer blob;
  CError::free(blob.writeCompressedData(payload, isProgram ? kAppDataPreset : kAppDataBank));
  CByteBuffer bytes;
  blob.copyTo(bytes);
  CError::free(w->restoreState(bytes.data(), bytes.size(), isProgram, false));
  return 0;
}
