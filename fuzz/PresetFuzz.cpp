// Preset payloads ("aprs"): whatever loads must save and load back to the same bytes,
// and a damaged payload is an error, never a crash or an overread. The routing fit
// decodes the stored values of any entries it finds.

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
  CAudioPreset preset;
  CMemoryReader reader(data, int32_t(size));
  if (CError* e = preset.load(reader)) {
    CError::free(e);
    return 0;
  }
  CAudioPreset::matchesRouting(preset.values, false, false);
  CWriteSeqBuffer out;
  if (CError* e = preset.save(out)) std::abort();
  CByteBuffer first;
  out.copyTo(first);
  CAudioPreset again;
  CMemoryReader back(first.data(), int32_t(first.size()));
  if (CError* e = again.load(back)) std::abort();
  CWriteSeqBuffer out2;
  if (CError* e = again.save(out2)) std::abort();
  CByteBuffer second;
  out2.copyTo(second);
  if (first.size() != second.size() || std::memcmp(first.data(), second.data(), first.size()))
    std::abort();
  return 0;
}
