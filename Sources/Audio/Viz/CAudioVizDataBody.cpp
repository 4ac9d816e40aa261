#include "CAudioVizDataBody.h"

#include "CAudioVizSlotManager.h"
#include "CError.h"
#include "CStream.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/Audio/CAudioVizDataBody";

#define VIZ_PASS(e) \
  ::zun::CError::make((e), ::zun::CString(kPath), __LINE__, ::zun::CString(), ::zun::CString())

}  // namespace

CError* CAudioVizDataBody::read(CInputStream& in, double& now, CSink& sink) {
  if (CError* e = in.read(&now, int32_t{8})) return VIZ_PASS(e);
  sink.onTime(now);
  for (;;) {
    int32_t count = 0;
    if (CError* e = in.read(&count, int32_t{4})) return VIZ_PASS(e);
    if (count == 0) return nullptr;
    CString name;
    if (CError* e = in.readString(name)) return VIZ_PASS(e);
    // A negative count reads no records and the next block follows. Each record needs at
    // least its 8-byte frame head, so a damaged count ends at the end of the data.
    for (int32_t i = 0; i < count; ++i) {
      CAudioVizData* record = nullptr;
      if (CError* e = CAudioVizData::createFromStream(in, record)) return VIZ_PASS(e);
      if (record) sink.onRecord(name, record);
    }
  }
}

CError* CAudioVizDataBody::readSlotNames(CInputStream& in, CMap<int32_t, CString>& names) {
  uint32_t count = 0;
  if (CError* e = in.read(&count, int32_t{4})) return VIZ_PASS(e);
  CMap<int32_t, CString> read;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t slot = 0;
    CString text;
    if (CError* e = in.read(&slot, int32_t{4})) return VIZ_PASS(e);
    if (CError* e = in.readString(text)) return VIZ_PASS(e);
    if (!CAudioVizSlotManager::isSlotNumber(slot))
      return CError::make(nullptr, CString(kPath), __LINE__, CString(),
                          CString("@zunstr_CAudioVizDataBody_readSlotNames_BadSlot Export slot "
                                  "number %1 out of range."),
                          CString::fromInt64(slot));
    read.findOrInsert(int32_t(slot))->value = text;
  }
  names = read;
  return nullptr;
}

}  // namespace zun

// The macro is this file's own: sources built with it in one unit define their own.
#undef VIZ_PASS
