#include "CParamMessageCatalogue.h"

#include "CAudioParamInfo.h"
#include "CAudioParamStorage.h"
#include "CAudioVizDataBody.h"
#include "CError.h"
#include "CParamMessage.h"
#include "CStream.h"
#include "CStreamFields.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/Other/CParamMessageCatalogue";

#define MSG_PASS(e) \
  ::zun::CError::make((e), ::zun::CString(kPath), __LINE__, ::zun::CString(), ::zun::CString())

using K = CParamFieldKind;
constexpr auto kReq = CParamMessageDirection::kRequest;
constexpr auto kUpd = CParamMessageDirection::kUpdate;

const CParamMessageSpec kCatalogue[] = {
    {msg::kCreateUndoData, kReq, 4, {K::kU32, K::kString, K::kFlag, K::kU32}},
    {msg::kRemoveUndoData, kReq, 1, {K::kU32}},
    {msg::kSubmitUndoData, kReq, 2, {K::kU32, K::kString}},
    {msg::kRequestUndoHistory, kReq, 1, {K::kU32}},
    {msg::kSetUndoHistoryPos, kReq, 1, {K::kU32}},
    {msg::kListenParam, kReq, 2, {K::kString, K::kU32}},
    {msg::kUnlistenParam, kReq, 1, {K::kU32}},
    {msg::kChangeParam, kReq, 3, {K::kU32, K::kU32, K::kChange}},
    {msg::kResetParam, kReq, 5, {K::kU32, K::kI32, K::kI32, K::kU32, K::kFlag}},
    {msg::kListenRegistry, kReq, 2, {K::kString, K::kU32}},
    {msg::kUnlistenRegistry, kReq, 1, {K::kU32}},
    {msg::kSetCurrentProgram, kReq, 2, {K::kU32, K::kU32}},
    {msg::kRenamePreset, kReq, 3, {K::kU32, K::kU32, K::kString}},
    {msg::kActivateFactoryPreset, kReq, 2, {K::kU32, K::kU32}},
    {msg::kActivatePreset, kReq, 3, {K::kU32, K::kU32, K::kPresetPayload}},
    {msg::kRequestPreset, kReq, 5, {K::kU32, K::kU32, K::kFlag, K::kI32, K::kU32}},
    {msg::kRequestBank, kReq, 3, {K::kU32, K::kU32, K::kFlag}},
    {msg::kSetDefaultPreset, kReq, 2, {K::kU32, K::kPresetPayload}},
    {msg::kActivateDefaultPreset, kReq, 1, {K::kU32}},
    {msg::kExchangeShadowPreset, kReq, 1, {K::kU32}},
    {msg::kUpdateShadowPreset, kReq, 1, {K::kU32}},
    {msg::kListenViz, kReq, 3, {K::kI32, K::kString, K::kU32}},
    {msg::kUnlistenViz, kReq, 1, {K::kU32}},
    {msg::kRequestVizData, kReq, 2, {K::kU32, K::kF64}},
    {msg::kRequestExportSlotNames, kReq, 1, {K::kU32}},
    {msg::kRequestInternalChannelCount, kReq, 1, {K::kU32}},
    {msg::kRequestGroupCount, kReq, 1, {K::kU32}},
    {msg::kRequestIoChannelCounts, kReq, 1, {K::kU32}},
    {msg::kRequestSampleRate, kReq, 1, {K::kU32}},
    {msg::kImportChannelLabels, kReq, 0, {}},
    {msg::kUpdateUndoHistory, kUpd, 2, {K::kU32, K::kStringList}},
    {msg::kUpdateParamInfo, kUpd, 3, {K::kU32, K::kOptionalInfo, K::kOptionalChange}},
    {msg::kUpdateParam, kUpd, 2, {K::kU32, K::kChange}},
    {msg::kUpdateRegistry, kUpd, 5, {K::kU32, K::kU32, K::kString, K::kI32, K::kStringList}},
    {msg::kRegistryData, kUpd, 4, {K::kU32, K::kU32, K::kU32, K::kRegistryPayload}},
    {msg::kClearClient, kUpd, 0, {}},
    {msg::kStartViz, kUpd, 0, {}},
    {msg::kStopViz, kUpd, 0, {}},
    {msg::kUpdateInternalChannelCount, kUpd, 1, {K::kU32}},
    {msg::kUpdateGroupCount, kUpd, 1, {K::kU32}},
    {msg::kUpdateIoChannelCounts, kUpd, 3, {K::kU32, K::kU32, K::kU32}},
    {msg::kUpdateSampleRate, kUpd, 2, {K::kU32, K::kF64}},
    {msg::kVizData, kUpd, 1, {K::kVizBody}},
    {msg::kExportSlotNames, kUpd, 1, {K::kSlotNames}},
};

class CDroppingSink : public CAudioVizDataBody::CSink {
public:
  void onRecord(const CString&, CAudioVizData* record) override { poolDelete(record); }
};

CError* skipRest(CInputStream& in) {
  const int64_t rest = CStreamFields::remaining(in);
  if (rest > 0) return CStreamFields::skip(in, uint32_t(rest > INT32_MAX ? INT32_MAX : rest));
  if (rest == 0) return nullptr;
  // A stream that cannot tell its size is read to its end.
  uint8_t scratch[256];
  for (;;) {
    uint32_t n = sizeof scratch;
    if (CError* e = in.read(scratch, n)) return e;
    if (n < sizeof scratch) return nullptr;
  }
}

CError* checkField(CInputStream& in, CParamFieldKind kind) {
  uint32_t u = 0;
  int32_t i = 0;
  bool b = false;
  double d = 0;
  CString s;
  switch (kind) {
    case K::kU32:
      return CParamMessageReader::readU32(in, u);
    case K::kI32:
      return CParamMessageReader::readI32(in, i);
    case K::kFlag:
      return CParamMessageReader::readFlag(in, b);
    case K::kF64:
      return CParamMessageReader::readF64(in, d);
    case K::kString:
      return CParamMessageReader::readString(in, s);
    case K::kStringList: {
      // No room is made for the count: each string is read as it comes.
      if (CError* e = CParamMessageReader::readU32(in, u)) return e;
      for (uint32_t n = 0; n < u; ++n)
        if (CError* e = CParamMessageReader::readString(in, s)) return e;
      return nullptr;
    }
    case K::kOptionalChange:
      if (CError* e = CParamMessageReader::readFlag(in, b)) return e;
      if (!b) return nullptr;
      [[fallthrough]];
    case K::kChange: {
      CAudioParamChangeBuffer buffer;
      CAudioParamChange record;
      return CAudioParamStorage::readChange(buffer, in, record, nullptr);
    }
    case K::kOptionalInfo: {
      if (CError* e = CParamMessageReader::readFlag(in, b)) return e;
      if (!b) return nullptr;
      CAudioParamInfo info;
      return info.load(in);
    }
    case K::kPresetPayload:
    case K::kRegistryPayload:
      return skipRest(in);
    case K::kVizBody: {
      CDroppingSink sink;
      return CAudioVizDataBody::read(in, d, sink);
    }
    case K::kSlotNames: {
      CMap<int32_t, CString> names;
      return CAudioVizDataBody::readSlotNames(in, names);
    }
  }
  return nullptr;
}

}  // namespace

const CParamMessageSpec* CParamMessageCatalogue::entries(int32_t& count) {
  count = int32_t(sizeof kCatalogue / sizeof kCatalogue[0]);
  return kCatalogue;
}

const CParamMessageSpec* CParamMessageCatalogue::find(const CString& name) {
  for (const CParamMessageSpec& spec : kCatalogue)
    if (name == CString(spec.name)) return &spec;
  return nullptr;
}

CError* CParamMessageCatalogue::check(CInputStream& in, const CParamMessageSpec** spec) {
  *spec = nullptr;
  CString name;
  if (CError* e = CParamMessageReader::readString(in, name)) return MSG_PASS(e);
  const CParamMessageSpec* found = find(name);
  if (!found)
    return CError::make(nullptr, CString(kPath), __LINE__, CString(),
                        CString("@zunstr_CParamMessageCatalogue_check_UnknownMessage Unknown "
                                "message '%1'."),
                        name);
  for (uint8_t f = 0; f < found->fieldCount; ++f)
    if (CError* e = checkField(in, found->fields[f])) return MSG_PASS(e);
  *spec = found;
  return nullptr;
}

}  // namespace zun
