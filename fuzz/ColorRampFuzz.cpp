// Stored colour ramps: a record either reads whole or leaves the ramp as it was.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "CArray.h"
#include "CColor.h"
#include "CMemoryReader.h"
#include "CWriteSeqBuffer.h"

using namespace zun;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > INT32_MAX) return 0;
  CColorRamp ramp;
  CColor::buildLinearRamp(ramp, 1, 2, 3);
  uint8_t before[1024];
  std::memcpy(before, ramp.shades, sizeof before);
  CMemoryReaderStatic in(data, int32_t(size));
  CError* e = CColor::readColorData(ramp, in);
  if (e) {
    CError::free(e);
    if (std::memcmp(before, ramp.shades, sizeof before) != 0 || ramp.opacity != 1.0) std::abort();
    return 0;
  }
  CWriteSeqBuffer sink;
  if (CError* w = CColor::writeColorData(ramp, sink)) {
    CError::free(w);
    std::abort();
  }
  CByteBuffer out;
  sink.copyTo(out);
  // What was read writes back byte for byte (NaN opacities included).
  if (out.size() != CColor::kStoredRampBytes || std::memcmp(out.data(), data, out.size()) != 0)
    std::abort();
  return 0;
}
