#pragma once

// The catalogue of parameter-interface messages: every request an editor sends to the
// audio side and every update the audio side sends back, with the kinds of their fields
// in order. The handlers of the two ends read the fields themselves; the catalogue
// serves to check a whole message against its layout.

#include <cstdint>

#include "CString.h"

namespace zun {

class CError;
class CInputStream;

namespace msg {
// Requests, editor to audio side.
inline constexpr const char* kCreateUndoData = "create-undo-data";
inline constexpr const char* kRemoveUndoData = "remove-undo-data";
inline constexpr const char* kSubmitUndoData = "submit-undo-data";
inline constexpr const char* kRequestUndoHistory = "request-undo-history";
inline constexpr const char* kSetUndoHistoryPos = "set-undo-history-pos";
inline constexpr const char* kListenParam = "listen-param";
inline constexpr const char* kUnlistenParam = "unlisten-param";
inline constexpr const char* kChangeParam = "change-param";
inline constexpr const char* kResetParam = "reset-param";
inline constexpr const char* kListenRegistry = "listen-registry";
inline constexpr const char* kUnlistenRegistry = "unlisten-registry";
inline constexpr const char* kSetCurrentProgram = "set-current-program";
inline constexpr const char* kRenamePreset = "rename-preset";
inline constexpr const char* kActivateFactoryPreset = "activate-factory-preset";
inline constexpr const char* kActivatePreset = "activate-preset";
inline constexpr const char* kRequestPreset = "request-preset";
inline constexpr const char* kRequestBank = "request-bank";
inline constexpr const char* kSetDefaultPreset = "set-default-preset";
inline constexpr const char* kActivateDefaultPreset = "activate-default-preset";
inline constexpr const char* kExchangeShadowPreset = "exchange-shadow-preset";
inline constexpr const char* kUpdateShadowPreset = "update-shadow-preset";
inline constexpr const char* kListenViz = "listen-viz";
inline constexpr const char* kUnlistenViz = "unlisten-viz";
inline constexpr const char* kRequestVizData = "request-viz-data";
inline constexpr const char* kRequestExportSlotNames = "request-export-slot-names";
inline constexpr const char* kRequestInternalChannelCount = "request-internal-channel-count";
inline constexpr const char* kRequestGroupCount = "request-group-count";
inline constexpr const char* kRequestIoChannelCounts = "request-io-channel-counts";
inline constexpr const char* kRequestSampleRate = "request-sample-rate";
inline constexpr const char* kImportChannelLabels = "import-channel-labels";
// Updates, audio side to editors.
inline constexpr const char* kUpdateUndoHistory = "update-undo-history";
inline constexpr const char* kUpdateParamInfo = "update-param-info";
inline constexpr const char* kUpdateParam = "update-param";
inline constexpr const char* kUpdateRegistry = "update-registry";
inline constexpr const char* kRegistryData = "registry-data";
inline constexpr const char* kClearClient = "clear-client";
inline constexpr const char* kStartViz = "start-viz";
inline constexpr const char* kStopViz = "stop-viz";
inline constexpr const char* kUpdateInternalChannelCount = "update-internal-channel-count";
inline constexpr const char* kUpdateGroupCount = "update-group-count";
inline constexpr const char* kUpdateIoChannelCounts = "update-io-channel-counts";
inline constexpr const char* kUpdateSampleRate = "update-sample-rate";
inline constexpr const char* kVizData = "viz-data";
inline constexpr const char* kExportSlotNames = "export-slot-names";
}  // namespace msg

enum class CParamFieldKind : uint8_t {
  kU32,
  kI32,
  kFlag,
  kF64,
  kString,
  kStringList,       // u32 n, then n strings
  kChange,           // value-change record
  kOptionalInfo,     // flag, then a parameter description data set when set
  kOptionalChange,   // flag, then a value-change record when set
  kPresetPayload,    // the rest of the message
  kRegistryPayload,  // the rest of the message (preset or bank by the kind before it)
  kVizBody,          // body of "viz-data"
  kSlotNames,        // body of "export-slot-names"
};

enum class CParamMessageDirection : uint8_t { kRequest, kUpdate };

struct CParamMessageSpec {
  static constexpr int kMaxFields = 6;
  const char* name;
  CParamMessageDirection direction;
  uint8_t fieldCount;
  CParamFieldKind fields[kMaxFields];
};

class CParamMessageCatalogue {
public:
  static const CParamMessageSpec* entries(int32_t& count);
  static const CParamMessageSpec* find(const CString& name);
  // Reads one whole message (its name, then every field of its layout, records through
  // their own readers) and returns its entry in spec; unknown names and damaged fields
  // fail. Bytes after the last field are left unread.
  static CError* check(CInputStream& in, const CParamMessageSpec** spec);
};

}  // namespace zun
