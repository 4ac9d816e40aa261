// Storage data sets (the value bytes of presets and state): the first byte picks the
// store's format, the rest is loaded; what loads must save and load back unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "CAudioParamStorage.h"
#include "CMemoryReader.h"
#include "CWriteSeqBuffer.h"

using namespace zun;

static void saveTo(const CAudioParamStorage& store, CByteBuffer& bytes) {
  CWriteSeqBuffer out;
  if (CError* e = store.save(out, -1)) std::abort();
  out.copyTo(bytes);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > INT32_MAX) return 0;
  const uint8_t pick = data[0];
  CAudioParamFormat format;
  format.dataType = pick % 3;
  format.elementSize = format.dataType == 0 ? 1 + (pick / 3) % 3 : 1;
  CAudioParamStorage store;
  store.reset(format);
  CMemoryReader reader(data + 1, int32_t(size - 1));
  if (CError* e = store.load(reader)) {
    CError::free(e);
    return 0;
  }
  CByteBuffer first, second;
  saveTo(store, first);
  CAudioParamStorage again;
  again.reset(format);
  CMemoryReader back(first.data(), int32_t(first.size()));
  if (CError* e = again.load(back)) std::abort();
  saveTo(again, second);
  if (first.size() != second.size() || std::memcmp(first.data(), second.data(), first.size()))
    std::abort();
  return 0;
}
