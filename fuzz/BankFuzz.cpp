// Bank payloads ("abnk"), loaded into a bank that already holds presets: what loads
// must save and load back to the same bytes; a damaged payload is an error, and the
// preset list never grows past the presets that were really there.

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
  CAudioPresetBank bank;
  bank.setCount(3);
  CMemoryReader reader(data, int32_t(size));
  CError* e = bank.load(reader);
  // Each preset takes at least eight bytes of its own.
  if (size_t(bank.count()) > size / 8 + 3) std::abort();
  if (e) {
    CError::free(e);
    return 0;
  }
  CWriteSeqBuffer out;
  if (bank.save(out)) std::abort();
  CByteBuffer first;
  out.copyTo(first);
  CAudioPresetBank again;
  CMemoryReader back(first.data(), int32_t(first.size()));
  if (CError* e2 = again.load(back)) std::abort();
  CWriteSeqBuffer out2;
  if (again.save(out2)) std::abort();
  CByteBuffer second;
  out2.copyTo(second);
  if (first.size() != second.size() || std::memcmp(first.data(), second.data(), first.size()))
    std::abort();
  return 0;
}
