// Untrusted description bytes all the way into an object tree: the reader refuses
// damage, and whatever it accepts is built, its templates instantiated, and torn down.

#include <cstddef>
#include <cstdint>

#include "CClassInfo.h"
#include "CError.h"
#include "CObject.h"
#include "CXMLData.h"
#include "CZunMemAllocator.h"
#include "SystemTypes.h"

using namespace zun;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x7FFFFFFF) return 0;
  static const bool registered = [] {
    CError::free(registerSystemTypes());
    return true;
  }();
  (void)registered;
  CObject* shared = poolNew<CObject>(nullptr);
  CObject::setSharedObject(shared);
  CObject* root = poolNew<CObject>(nullptr);
  CXMLData* description = poolNew<CXMLData>();
  CError* e = description->parse(data, static_cast<uint32_t>(size), true);
  if (!e) e = root->readElement(*description->xml().root(), description, true, false, false);
  CError::free(e);
  description->release();
  if (!e) {
    // Each template the root holds, made once below the root.
    const int32_t count = root->getChildren().count();
    for (int32_t i = 0; i < count && i < root->getChildren().count(); ++i) {
      CObject* holder = root->getChildren()[i];
      if (!holder->getNodeData()) continue;
      CObject* made = nullptr;
      CError::free(
          root->createChild(&made, holder->getName(), CString("made"), true, nullptr, nullptr));
    }
  }
  root->destroy();
  shared->destroy();
  return 0;
}
