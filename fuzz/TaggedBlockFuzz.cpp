// Tagged zlib blocks from untrusted bytes, through the in-memory reader. The first byte
// picks one of the tags so that the header checks are passed often enough to reach the
// inflater.

#include <cstddef>
#include <cstdint>

#include "CArray.h"
#include "CError.h"
#include "CMemoryReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 0x7FFFFFFF) return 0;
  static const uint32_t kTags[] = {0x74736C61, 0x6B6E6261, 0x73727061, 0x74616461, 0x72747364};
  const uint32_t tag = kTags[data[0] % 5];
  zun::CMemoryReader reader(data + 1, static_cast<int32_t>(size - 1));
  zun::CByteBuffer out;
  zun::CError::free(reader.readCompressedData(out, tag));
  return 0;
}
