// Value-change records from message bytes: read, apply to a store of the same format,
// write back and read again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "CAudioParamStorage.h"
#include "CMemoryReader.h"
#include "CWriteSeqBuffer.h"

using namespace zun;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > INT32_MAX) return 0;
  CMemoryReader reader(data, int32_t(size));
  CAudioParamChangeBuffer buffer;
  CAudioParamChange record;
  if (CError* e = CAudioParamStorage::readChange(buffer, reader, record, nullptr)) {
    CError::free(e);
    return 0;
  }
  CAudioParamStorage store;
  store.reset(record.format());
  store.applyChange(record);
  CWriteSeqBuffer out;
  if (CError* e = CAudioParamStorage::writeChange(record, out)) std::abort();
  CByteBuffer bytes;
  out.copyTo(bytes);
  CMemoryReader again(bytes.data(), int32_t(bytes.size()));
  CAudioParamChangeBuffer buffer2;
  CAudioParamChange back;
  if (CError* e = CAudioParamStorage::readChange(buffer2, again, back, nullptr)) std::abort();
  if (back.count != record.count || back.group != record.group || back.first != record.first)
    std::abort();
  return 0;
}
