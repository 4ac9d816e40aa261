#pragma once

// "ui:value-list": the value list whose entries come from the audio side. "mode" chooses
// what it holds: group names ("audio-groups"), the current group's name
// ("audio-curgroup"), internal channel numbers ("audio-channels"), input names with
// side-chain inputs in parentheses ("audio-ins"), evenly spaced value texts
// ("audio-min-max"), "OUT" numbers ("audio-outs"), routing labels
// ("audio-routing-labels", see CValueListAudioRouting.cpp), the names of an enumerated
// parameter's values ("audio-enum-value"), the short texts of a parameter's elements
// ("audio-param-values"), or its manual items ("manual"). It owns the UI parameters it
// reads (filed by name into roles) and rebuilds on every change of them, of the client's
// counts, of the group selector's group, of "value-count" and of
// "routing-label-show-all-groups". Until every required role is filed and every filed
// parameter is active the list is empty.

#include <cstdint>

#include "CMap.h"
#include "CParamGroupSelector.h"
#include "CTarget.h"
#include "CUIParamUpdateHandler.h"
#include "CValueList.h"

namespace zun {

class CAudioInterfaceClient;

class CValueListAudio : public CValueList, public CUIParamUpdateHandler {
public:
  enum CMode : uint32_t {
    kManual,
    kGroups,
    kCurGroup,
    kChannels,
    kIns,
    kMinMax,
    kOuts,
    kRoutingLabels,
    kEnumValue,
    kParamValues,
    kModeCount
  };
  enum CRoutingLabelMode : uint32_t {
    kFull,
    kActiveChannels,
    kActiveChannelNames,
    kActiveInChannelLabels,
    kActiveGroups,
    kActiveGroupsWithChannels,
    kActiveGroupPerChannel,
    kRoutingLabelModeCount
  };
  enum CRole : int32_t {
    kGrouping,
    kGroupNames,
    kInNames,
    kInRouting,
    kMsPairs,
    kSidechain,
    kChannelMute,
    kValue,
    kGroupColor,
    kRoleCount
  };
  // Widest enumeration listed: a larger span gives no entries.
  static constexpr int32_t kMaxEnumSpan = 4096;

  CValueListAudio();
  ~CValueListAudio() override;
  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  CError* init() override;
  CError* updateValues(CStringList& entries) override;

  // --- Update-handler entries and handlers (in slot order) ---------------------------------
  void onUIParamAttach(CUIParam* param) override;
  void onUIParamActivate(CUIParam* param) override;
  void onUIParamDeactivate(CUIParam* param) override;
  CError* onUIParamChange(CUIParam* param, int32_t first, int32_t count) override;
  virtual CError* attrRoutingLabelShowAllGroups(CAttrValue& value);
  virtual CError* attrValueCount(CAttrValue& value);
  virtual CError* onGroupChange(CAttrMap& data);

  // Appends the routing labels of the routing label mode.
  CError* buildRoutingLabels(CStringList& entries);

  // The single character 0x31 + index ("1".."9", ":", ...), the channel id of meters.
  static CString channelText(int32_t index);

  int32_t groupIndex() const { return m_groupIndex; }
  bool isRoutingLabelShowAllGroups() const { return m_routingLabelShowAllGroups; }
  int32_t valueCount() const { return m_valueCount; }
  bool isReady() const { return m_ready; }
  uint32_t mode() const { return m_mode; }
  CUIParam* roleParam(int32_t role) const;

private:
  struct CSlot {
    bool active = false;
    CUIParam* param = nullptr;
  };

  void initGroupSelector();
  CError* updateReadiness(CUIParam* param, bool active);
  // The role's parameter when filed and active, else null.
  CUIParam* activeParam(int32_t role) const;
  // Element text of a role in the parameter's current group ("?" for an empty one when asked).
  CString roleText(int32_t role, int32_t element, bool questionWhenEmpty) const;
  int32_t roleInt(int32_t role, int32_t element) const;
  CAudioInterfaceClient* client();
  void addEnumValues(CStringList& entries);

  int32_t m_groupIndex = -1;
  bool m_routingLabelShowAllGroups = false;
  int32_t m_valueCount = 0;
  bool m_ready = true;
  uint32_t m_mode = kManual;
  uint32_t m_routingLabelMode = kFull;
  bool m_hideReserve = false;
  CString m_format;
  int32_t m_formatMode = -1;
  double m_minValue = 0.0;
  double m_maxValue = 0.0;
  CMap<int32_t, CSlot> m_slots;
  CArray<int32_t> m_requiredRoles;
  CTarget<CParamGroupSelector*> m_groupSelector;
  CTarget<CAudioInterfaceClient*> m_interfaceClient;
};

}  // namespace zun
