// QXDR packed blocks from untrusted bytes, decoded in place and by copy; any block that
// decodes is written again and must read back to the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "CArray.h"
#include "CError.h"
#include "CMemoryReader.h"
#include "CWriteSeqBuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x7FFFFFFF) return 0;
  const int32_t n = static_cast<int32_t>(size);
  zun::CByteBuffer unpacked;
  {
    zun::CMemoryReaderStatic inPlace(data, n);
    zun::CError* e = inPlace.readCompressedDataQXDR(unpacked, 0);
    if (e) {
      zun::CError::free(e);
      return 0;
    }
  }
  // The codec also packs what it decoded; the round trip must be exact.
  zun::CWriteSeqBuffer buffer;
  if (zun::CError* e = buffer.writeCompressedDataQXDR(unpacked, 0)) {
    zun::CError::free(e);
    std::abort();
  }
  zun::CByteBuffer block;
  buffer.copyTo(block);
  zun::CMemoryReader copying(block.data(), static_cast<int32_t>(block.size()));
  zun::CByteBuffer again;
  zun::CError* e = copying.readCompressedDataQXDR(again, 0);
  if (e || again.size() != unpacked.size() ||
      (again.size() && std::memcmp(again.data(), unpacked.data(), again.size()) != 0))
    std::abort();
  return 0;
}
