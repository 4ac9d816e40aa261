// The bank tool's text lists of presets, read against the product's processing-mode
// definitions (the per-band values whose lines must give every band): whatever is read
// becomes a bank that saves and loads back; anything else is an error naming its line,
// never a crash, an overread or an unbounded allocation.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "BankList.h"
#include "CAppData.h"
#include "CAudioPreset.h"
#include "CMemoryReader.h"
#include "CResourceReader.h"
#include "CWriteSeqBuffer.h"
#include "SystemTypes.h"

extern const zun::CEmbeddedResource g_zunEmbeddedResources[];

using namespace zun;

namespace {
CObject* g_modes = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // App-data defaults (the modes' names) from the embedded resources only.
  ::setenv("ZUN_USER_LIBRARY_DIR", "/dev/null/zun-fuzz", 1);
  CAppData::startup(CString("Tembrik"), CString("Audio Plug-Ins"), CString("Surgewinder"));
  CEmbeddedResources::index(g_zunEmbeddedResources);
  CError::free(registerSystemTypes());
  CObject* shared = poolNew<CObject>(nullptr);
  CObject::setSharedObject(shared);
  CError::free(shared->loadXMLData(CString("SharedData.xml"), true));
  g_modes = shared->findObject(CString("audio.modMain.modSurgewinder.procmode-params"));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!g_modes || size > 1 << 16) return 0;
  CByteBuffer text;
  text.resize(uint32_t(size));
  if (size) std::memcpy(text.data(), data, size);
  CAudioPresetBank bank;
  if (CError* e = buildBankFromList(g_modes, CString("procmode"), text, CString("modes.txt"), bank)) {
    CError::free(e);
    return 0;
  }
  CWriteSeqBuffer out;
  if (CError* e = bank.save(out)) std::abort();
  CByteBuffer bytes;
  out.copyTo(bytes);
  CAudioPresetBank again;
  CMemoryReader back(bytes.data(), int32_t(bytes.size()));
  if (CError* e = again.load(back)) std::abort();
  if (again.count() != bank.count()) std::abort();
  return 0;
}
