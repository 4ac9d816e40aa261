// QXDR packed blocks from untrusted bytes, decoded in place and by copy; any block that
// decodes is written again and must read back to the same bytes. The bytes after the
// first two are also decoded as a bare stream of each format into a buffer exactly as
// long as the first two bytes say.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "CArray.h"
#include "CError.h"
#include "CMemoryReader.h"
#include "CQXDR.h"
#include "CWriteSeqBuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x7FFFFFFF) return 0;
  const int32_t n = static_cast<int32_t>(size);
  if (size > 2) {
    const uint32_t want = uint32_t(data[0]) | uint32_t(data[1]) << 8;
    uint8_t* out = static_cast<uint8_t*>(std::malloc(want ? want : 1));
    const uint32_t packed = uint32_t(size - 2);
    const int32_t one = zun::decodeQXDRFormat1(data + 2, out, packed, want);
    uint32_t produced = 0;
    const int32_t two = zun::decodeQXDRFormat2(data + 2, out, packed, want, produced);
    std::free(out);
    if ((one >= 0 && uint32_t(one) != want) || (two >= 0 && uint32_t(two) != want) ||
        produced > want)
      std::abort();
  }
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
