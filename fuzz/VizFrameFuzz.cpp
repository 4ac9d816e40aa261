// Framed visualisation records from message bytes: read one after another; every record
// read is framed again, and its bytes must read back to the same frame.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "CAudioVizData.h"
#include "CError.h"
#include "CMemoryReader.h"
#include "CWriteSeqBuffer.h"

using namespace zun;

namespace {

CByteBuffer frame(const CAudioVizData& record) {
  CWriteSeqBuffer out;
  if (CError* e = CAudioVizData::writeFramed(out, record)) std::abort();
  CByteBuffer bytes;
  out.copyTo(bytes);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > INT32_MAX) return 0;
  CMemoryReader reader(data, int32_t(size));
  for (int64_t position = 0; position < int64_t(size);) {
    CAudioVizData* record = nullptr;
    if (CError* e = CAudioVizData::createFromStream(reader, record)) {
      CError::free(e);
      break;
    }
    if (record) {
      const CByteBuffer first = frame(*record);
      CMemoryReader again(first.data(), int32_t(first.size()));
      CAudioVizData* back = nullptr;
      if (CError* e = CAudioVizData::createFromStream(again, back)) std::abort();
      if (!back) std::abort();
      const CByteBuffer second = frame(*back);
      if (second.size() != first.size() || std::memcmp(second.data(), first.data(), first.size()))
        std::abort();
      CAudioVizData* copy = CAudioVizData::clone(*back);
      const CByteBuffer third = frame(*copy);
      if (third.size() != first.size() || std::memcmp(third.data(), first.data(), first.size()))
        std::abort();
      poolDelete(copy);
      poolDelete(back);
      poolDelete(record);
    }
    if (CError* e = reader.getPosition(position)) {
      CError::free(e);
      break;
    }
  }
  return 0;
}
