#pragma once

// "ui:value-list": the value list whose entries come from the audio side (group and
// channel names, routing labels, parameter values), through the UI parameters it owns
// and the interface client. This class holds the list's fields, attributes and events;
// until its modes are built it fills as a manual list. Every change of one of its UI
// parameters, a new "value-count", "routing-label-show-all-groups" or group index
// ("group-change" {"index"}) rebuilds it.

#include <cstdint>

#include "CParamGroupSelector.h"
#include "CTarget.h"
#include "CUIParamUpdateHandler.h"
#include "CValueList.h"

namespace zun {

class CAudioInterfaceClient;

class CValueListAudio : public CValueList, public CUIParamUpdateHandler {
public:
  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  // --- Update-handler entries and handlers (in slot order) ---------------------------
  CError* onUIParamChange(CUIParam* param, int32_t first, int32_t count) override;
  virtual CError* attrRoutingLabelShowAllGroups(CAttrValue& value);
  virtual CError* attrValueCount(CAttrValue& value);
  virtual CError* onGroupChange(CAttrMap& data);

  int32_t groupIndex() const { return m_groupIndex; }
  bool isRoutingLabelShowAllGroups() const { return m_routingLabelShowAllGroups; }
  int32_t valueCount() const { return m_valueCount; }

protected:
  int32_t m_groupIndex = -1;
  bool m_routingLabelShowAllGroups = false;
  int32_t m_valueCount = 0;
  bool m_paramsActive = true;
  uint32_t m_mode = 0;
  uint32_t m_routingLabelMode = 0;
  bool m_hideReserve = false;
  CString m_format;
  int32_t m_formatMode = -1;
  double m_minValue = 0.0;
  double m_maxValue = 0.0;
  CTarget<CParamGroupSelector*> m_groupSelector;
  CTarget<CAudioInterfaceClient*> m_interfaceClient;
};

}  // namespace zun
