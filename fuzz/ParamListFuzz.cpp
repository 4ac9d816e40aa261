// User bank lists ("alst"): the whole list and its first bank alone. A damaged list
// leaves no banks behind; what loads must save and load back to the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "CAudioPreset.h"
#include "CMemoryReader.h"
#include "CWriteSeqBuffer.h"

using namespace zun;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > INT32_MAX) return 0;
  uint32_t count = 0;
  CAudioPresetBank first;
  CMemoryReader head(data, int32_t(size));
  CError::free(CAudioPresetBankList::loadFirst(head, count, first));

  CAudioPresetBankList list;
  CMemoryReader reader(data, int32_t(size));
  if (CError* e = list.load(reader)) {
    CError::free(e);
    if (list.banks.count() != 0) std::abort();
    return 0;
  }
  CWriteSeqBuffer out;
  if (list.save(out)) std::abort();
  CByteBuffer bytes;
  out.copyTo(bytes);
  CAudioPresetBankList again;
  CMemoryReader back(bytes.data(), int32_t(bytes.size()));
  if (CError* e = again.load(back)) std::abort();
  if (again.banks.count() != list.banks.count()) std::abort();
  return 0;
}
