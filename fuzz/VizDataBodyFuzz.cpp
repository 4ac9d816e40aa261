// "viz-data" and "export-slot-names" bodies from message bytes: both readers run over the
// same bytes; every record they hand on is framed again and must read back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "CAudioVizDataBody.h"
#include "CError.h"
#include "CMemoryReader.h"
#include "CWriteSeqBuffer.h"

using namespace zun;

namespace {

class CheckingSink : public CAudioVizDataBody::CSink {
public:
  void onRecord(const CString&, CAudioVizData* record) override {
    CWriteSeqBuffer out;
    if (CError* e = CAudioVizData::writeFramed(out, *record)) std::abort();
    CByteBuffer bytes;
    out.copyTo(bytes);
    CMemoryReader again(bytes.data(), int32_t(bytes.size()));
    CAudioVizData* back = nullptr;
    if (CError* e = CAudioVizData::createFromStream(again, back)) std::abort();
    if (!back || back->typeCode() != record->typeCode()) std::abort();
    poolDelete(back);
    poolDelete(record);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > INT32_MAX) return 0;
  {
    CMemoryReader reader(data, int32_t(size));
    CheckingSink sink;
    double now = 0.0;
    CError::free(CAudioVizDataBody::read(reader, now, sink));
  }
  {
    CMemoryReader reader(data, int32_t(size));
    CMap<int32_t, CString> names;
    CError::free(CAudioVizDataBody::readSlotNames(reader, names));
    for (const auto& entry : names)
      if (entry.key < 0 || entry.key > 47) std::abort();
  }
  return 0;
}
