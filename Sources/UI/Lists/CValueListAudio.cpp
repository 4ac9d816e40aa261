#include "CValueListAudio.h"

#include <cmath>

#include "CAudioInterfaceClient.h"
#include "CClassRegistration.h"
#include "CLog.h"
#include "CNumberFormat.h"
#include "CParamBridge.h"
#include "CUIParam.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/CValueListAudio";
constexpr const char* kHeader = "Sources/UI/CValueListAudio";

const char* const kModeNames[] = {"manual",       "audio-groups",   "audio-curgroup",
                                  "audio-channels", "audio-ins",    "audio-min-max",
                                  "audio-outs",   "audio-routing-labels", "audio-enum-value",
                                  "audio-param-values"};
static_assert(sizeof kModeNames / sizeof kModeNames[0] == CValueListAudio::kModeCount);

const char* const kRoutingLabelModeNames[] = {
    "full",          "active-channels",
    "active-channel-names", "active-in-channel-labels",
    "active-groups", "active-groups-with-channels",
    "active-group-per-channel"};
static_assert(sizeof kRoutingLabelModeNames / sizeof kRoutingLabelModeNames[0] ==
              CValueListAudio::kRoutingLabelModeCount);

struct CRoleName {
  const char* param;
  const char* bridge;
};
const CRoleName kRoles[] = {
    {"ui-param-grouping", "ui.grouping-bridge"},
    {"ui-param-group-names", "ui.group-names-bridge"},
    {"ui-param-in-channel-names", "ui.in-channel-names-bridge"},
    {"ui-param-in-routing", "ui.in-routing-bridge"},
    {"ui-param-ms-pairs", "ui.ms-pairs-bridge"},
    {"ui-param-sidechain", "ui.sidechain-bridge"},
    {"ui-param-channel-mute", "ui.sidechain-mute-bridge"},
    {"ui-param-value", ""},
    {"ui-param-group-color", ""},
};
static_assert(sizeof kRoles / sizeof kRoles[0] == CValueListAudio::kRoleCount);

void dropAudioListError(CError* e) {
  if (!e) return;
  CError::log(e);
  CError::free(e);
}

}  // namespace

CValueListAudio::CValueListAudio() = default;
CValueListAudio::~CValueListAudio() = default;

CObject* CValueListAudio::create() {
  return poolNew<CValueListAudio>();
}

void CValueListAudio::registerHandlers(CClassInfo* info) {
  CValueList::registerHandlers(info);
  CClassRegistration<CValueListAudio, kHeader, CRegErrors::kLocatedNamed> r(info);
  r.setter<&CValueListAudio::attrRoutingLabelShowAllGroups>("routing-label-show-all-groups");
  r.setter<&CValueListAudio::attrValueCount>("value-count");
  r.dataHandler<&CValueListAudio::onGroupChange>("group-change");
}

CString CValueListAudio::channelText(int32_t index) {
  const uint32_t text[2] = {uint32_t(0x31 + index), 0};
  if (text[0] < 0x80) {
    const char narrow[2] = {char(text[0]), 0};
    return CString(narrow);
  }
  return CString(text);
}

CAudioInterfaceClient* CValueListAudio::client() {
  return m_interfaceClient.resolve();
}

void CValueListAudio::initGroupSelector() {
  m_groupSelector.init(this, CString(), CString(), nullptr, CString("group-selector"));
  m_groupSelector.reportMissing = true;
  m_groupSelector.listen(CString("group-change"), CString("group-change"));
  if (CParamGroupSelector* s = m_groupSelector.resolve()) m_groupIndex = s->getGroupIndex();
}

CError* CValueListAudio::init() {
  if (CError* e = CValueList::init()) return ZUN_LOCATION(kPath, e, getFullName());
  // The list is no view: it stays usable while a parameter is missing.
  disableIfAbsent = false;
  disableIfInactive = false;
  const CString modeText = getAttrString("mode");
  m_mode = kModeCount;
  for (uint32_t m = 0; m < kModeCount; ++m)
    if (modeText == CString(kModeNames[m])) m_mode = m;
  if (m_mode == kModeCount)
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CValueListAudio_init_InvalidMode Invalid value list mode "
                                "specified: %1"),
                        modeText);
  m_hideReserve = getAttrBool("is-hide-reserve");
  const char* clientEvent = nullptr;
  switch (m_mode) {
    case kGroups:
      clientEvent = "update-group-count";
      m_requiredRoles.add(kGroupNames);
      break;
    case kChannels:
      clientEvent = "update-internal-channel-count";
      break;
    case kIns:
    case kOuts:
      clientEvent = "update-io-channel-counts";
      break;
    case kRoutingLabels: {
      clientEvent = "update-io-channel-counts";
      for (int32_t r : {kInRouting, kGroupNames, kInNames, kGrouping}) m_requiredRoles.add(r);
      const CString labelText = getAttrString("routing-label-mode");
      m_routingLabelMode = kRoutingLabelModeCount;
      for (uint32_t m = 0; m < kRoutingLabelModeCount; ++m)
        if (labelText == CString(kRoutingLabelModeNames[m])) m_routingLabelMode = m;
      if (m_routingLabelMode == kRoutingLabelModeCount)
        return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                            CString("@zunstr_CValueListAudio_init_InvalidRoutingLabelMode Invalid "
                                    "routing label mode specified: %1"),
                            labelText);
      if (m_routingLabelMode != kActiveGroups && m_routingLabelMode != kActiveGroupsWithChannels)
        initGroupSelector();
      break;
    }
    case kCurGroup:
      m_requiredRoles.add(kGroupNames);
      initGroupSelector();
      break;
    case kMinMax: {
      m_format = getAttrString("format");
      m_maxValue = getAttrDouble("max-value");
      m_minValue = getAttrDouble("min-value");
      const CString id = getAttrString("format-id");
      m_formatMode = id == CString("knob-circle") ? 1
                     : (id == CString("automation-string") || id == CString("normal")) ? 2
                                                                                      : -1;
      // The format is handed to printf: only one double conversion is accepted.
      if (getAttrString("bridge").isEmpty() && !CNumberFormat::isValid(m_format))
        return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                            CString("@zunstr_CValueListAudio_init_InvalidFormat Attribute '%1' "
                                    "is no number format for one value: %2"),
                            CString("format"), m_format);
      break;
    }
    case kEnumValue:
    case kParamValues:
      m_requiredRoles.add(kValue);
      break;
    default:
      break;
  }
  if (clientEvent) {
    m_interfaceClient.init(this, CString("ui.interface-client"), CString(), nullptr, CString());
    m_interfaceClient.reportMissing = true;
    if (!m_interfaceClient.resolve())
      return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                          CString("@zunstr_CValueListAudio_updateValues_NoInterfaceClient Unable "
                                  "to locate interface client."));
    m_interfaceClient.listen(CString(clientEvent), CString("update-values"));
  }
  // The UI parameters of the mode.
  CArray<int32_t> create;
  if (m_mode == kGroups || m_mode == kCurGroup) create.add(kGroupNames);
  if (m_mode == kIns) create.add(kInNames);
  if (m_mode == kRoutingLabels) {
    for (int32_t r : {kInNames, kGroupNames, kGrouping, kInRouting}) create.add(r);
    for (int32_t r : {kMsPairs, kSidechain, kChannelMute})
      if (findObject(CString(kRoles[r].bridge))) create.add(r);
  }
  const bool valueModes = m_mode == kMinMax || m_mode == kEnumValue || m_mode == kParamValues;
  if (valueModes && !getAttrString("bridge").isEmpty()) create.add(kValue);
  const CString tag = getAttrString("ui-param-tag");
  for (int32_t role : create) {
    CAttrMap params;
    if (role == kValue) {
      params.findOrInsert("bridge")->value.setFromString(getAttrString("bridge"));
      params.findOrInsert("group-selector")->value.setFromString(getAttrString("group-selector"));
    } else {
      params.findOrInsert("bridge")->value.setFromString(CString(kRoles[role].bridge));
    }
    CUIParam* param = nullptr;
    if (CError* e = createChild(&param, tag, CString(kRoles[role].param), true, &params, nullptr))
      return ZUN_LOCATION(kPath, e, getFullName());
  }
  return nullptr;
}

// --- Roles and readiness ---------------------------------------------------------------------

CUIParam* CValueListAudio::roleParam(int32_t role) const {
  auto* node = m_slots.find(role);
  return node ? node->value.param : nullptr;
}

CUIParam* CValueListAudio::activeParam(int32_t role) const {
  auto* node = m_slots.find(role);
  return node && node->value.active ? node->value.param : nullptr;
}

void CValueListAudio::onUIParamAttach(CUIParam* param) {
  const CString name = param->getName();
  for (int32_t r = 0; r < kRoleCount; ++r) {
    if (name != CString(kRoles[r].param)) continue;
    CSlot& slot = m_slots.findOrInsert(r)->value;
    slot.param = param;
    slot.active = param->updateActiveState();
    return;
  }
}

void CValueListAudio::onUIParamActivate(CUIParam* param) {
  dropAudioListError(updateReadiness(param, true));
}

void CValueListAudio::onUIParamDeactivate(CUIParam* param) {
  dropAudioListError(updateReadiness(param, false));
}

CError* CValueListAudio::updateReadiness(CUIParam* param, bool active) {
  for (int32_t role : m_requiredRoles) {
    if (!m_slots.find(role)) {
      m_ready = false;
      return nullptr;
    }
  }
  bool before = true;
  for (auto& slot : m_slots) before = before && slot.value.active;
  for (auto& slot : m_slots)
    if (slot.value.param == param) slot.value.active = active;
  bool now = true;
  for (auto& slot : m_slots) now = now && slot.value.active;
  m_ready = now;
  if (now == before) return nullptr;
  if (CError* e = rebuild()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CValueListAudio::onUIParamChange(CUIParam*, int32_t, int32_t) {
  if (CError* e = rebuild()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CValueListAudio::attrRoutingLabelShowAllGroups(CAttrValue& value) {
  const bool on = value.getBool();
  if (on == m_routingLabelShowAllGroups) return nullptr;
  m_routingLabelShowAllGroups = on;
  return rebuild();
}

CError* CValueListAudio::attrValueCount(CAttrValue& value) {
  const int32_t n = value.getInt();
  if (n == m_valueCount) return nullptr;
  m_valueCount = n;
  return rebuild();
}

CError* CValueListAudio::onGroupChange(CAttrMap& data) {
  int32_t index = -1;
  if (CAttrMap::CNode* n = data.find("index")) {
    bool ok = false;
    index = n->value.getString().toInt(-1, &ok);
    if (!ok) index = -1;
  }
  if (index == m_groupIndex) return nullptr;
  m_groupIndex = index;
  return rebuild();
}

// --- Entries ------------------------------------------------------------------------------------

CString CValueListAudio::roleText(int32_t role, int32_t element, bool questionWhenEmpty) const {
  CUIParam* p = roleParam(role);
  CString text = p ? p->getValueText(element, 0, -1, 0) : CString();
  if (text.isEmpty() && questionWhenEmpty) return CString("?");
  return text;
}

int32_t CValueListAudio::roleInt(int32_t role, int32_t element) const {
  CUIParam* p = roleParam(role);
  return p ? CUIParam::roundIndex(p->getValue(element, -1).v[0]) : 0;
}

CError* CValueListAudio::updateValues(CStringList& entries) {
  if (!m_ready) {
    entries.clear();
    return nullptr;
  }
  CAudioInterfaceClient* c = client();
  switch (m_mode) {
    case kManual:
      return CValueList::updateValues(entries);
    case kGroups:
      if (c)
        for (uint32_t g = 0; g < c->groupCount(); ++g) entries.add(roleText(kGroupNames, int32_t(g), true));
      break;
    case kCurGroup:
      entries.add(m_groupIndex < 0 ? CString("?") : roleText(kGroupNames, m_groupIndex, true));
      break;
    case kChannels:
      if (c)
        for (uint32_t ch = 0; ch < c->internalChannelCount(); ++ch) entries.add(channelText(int32_t(ch)));
      break;
    case kIns:
      if (c) {
        const int64_t n = c->inputChannelCount(), s = c->sideChainChannelCount();
        for (int64_t i = 0; i < n; ++i) {
          const CString name = roleText(kInNames, int32_t(i), true);
          entries.add(i >= n - s ? CString("(") + name + ")" : name);
        }
      }
      break;
    case kOuts:
      if (c)
        for (uint32_t n = 1; n <= c->outputChannelCount(); ++n)
          entries.add(CString("OUT") + CString::fromInt64(n));
      break;
    case kMinMax: {
      CUIParam* value = roleParam(kValue);
      for (int32_t i = 0; i < m_valueCount; ++i) {
        const double t = m_valueCount == 1 ? 0.5 : double(i) / double(m_valueCount - 1);
        if (!value) {
          entries.add(CNumberFormat::print(m_format, m_minValue + (m_maxValue - m_minValue) * t, 128));
        } else if (m_formatMode < 0) {
          entries.add(value->getValueText(i, 0, -1, 0));
        } else {
          CParamBridge* b = value->bridge();
          entries.add(b ? b->getNormalizedValueText(0, m_formatMode, t) : CString());
        }
      }
      break;
    }
    case kRoutingLabels:
      if (CError* e = buildRoutingLabels(entries)) return ZUN_LOCATION(kPath, e, getFullName());
      break;
    case kEnumValue:
      addEnumValues(entries);
      break;
    case kParamValues:
      if (CUIParam* value = roleParam(kValue)) {
        const int32_t n = value->getElementCount(-1);
        for (int32_t e = 0; e < n; ++e) entries.add(value->getValueText(e, 1, -1, 0));
      }
      break;
    default:
      break;
  }
  return nullptr;
}

void CValueListAudio::addEnumValues(CStringList& entries) {
  CUIParam* value = roleParam(kValue);
  if (!value) return;
  const bool indexMode = getAttrBool("is-enum-index-mode");
  int32_t low = getAttrInt("enum-min-index");
  int32_t high = getAttrInt("enum-max-index");
  if (!indexMode) {
    low = CUIParam::roundIndex(value->getMinValue(0));
    high = CUIParam::roundIndex(value->getMaxValue(0));
  }
  if (high == 8388608 || high <= low) return;
  if (int64_t(high) - int64_t(low) > kMaxEnumSpan) {
    const CString name = CString::copyAsNarrow(getFullName());
    CConsole::printLine("Value list %s: enumeration span too wide, no entries", name.narrowData());
    return;
  }
  CParamBridge* bridge = value->bridge();
  const bool addEmpty = getAttrBool("add-empty-value");
  bool reserveSeen = false;
  for (int32_t i = low; i <= high; ++i) {
    if (indexMode) {
      entries.add(value->getValueText(i, 0, -1, 0));
      continue;
    }
    if (!reserveSeen) {
      const CString text = bridge ? bridge->getValueText(0, 0, double(i)) : CString();
      const bool reserve = text == CString("Reserve");
      if (reserve && i == low) {
        reserveSeen = true;
        i = low - 1;
        continue;
      }
      if (reserve && m_hideReserve) return;
      entries.add(text);
      continue;
    }
    if (i == 0 && addEmpty) continue;
    CString text = CString::fromInt(i);
    if (!separator().isEmpty() && addEmpty) text = text + separator() + CString::fromInt(i);
    entries.add(text);
  }
}

}  // namespace zun
