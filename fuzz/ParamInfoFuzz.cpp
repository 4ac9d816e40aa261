// Parameter description data sets as the editor side receives them.

#include <cstddef>
#include <cstdint>

#include "CAudioParamInfo.h"
#include "CClassInfo.h"
#include "CMemoryReader.h"
#include "CNotifyServer.h"
#include "CObject.h"
#include "SystemTypes.h"

using namespace zun;

// A shared object with one converter, so that names can resolve.
static void setUp() {
  static bool done = false;
  if (done) return;
  done = true;
  CError::free(registerSystemTypes());
  CObject* root = poolNew<CObject>(poolNew<CNotifyServer>());
  CObject::setSharedObject(root);
  CObject* audio = nullptr;
  CObject* folder = nullptr;
  CObject* cvt = nullptr;
  CError::free(root->addChild(&audio, CString("core:object"), CString("audio"), false));
  CError::free(audio->addChild(&folder, CString("core:object"), CString("paramcvt"), false));
  CError::free(folder->addChild(&cvt, CString("audio:cvt-real"), CString("real"), false));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > INT32_MAX) return 0;
  setUp();
  CMemoryReader reader(data, int32_t(size));
  CAudioParamInfo* info = nullptr;
  if (CError* e = loadParamInfo(&info, reader)) {
    CError::free(e);
    return 0;
  }
  poolDelete(info);
  return 0;
}
