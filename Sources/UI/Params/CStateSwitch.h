#pragma once

// "ui:state-switch": sets attributes of other objects by conditions over parameter values.
// Its "ui:state-data" descendants each name a condition ("if"), the objects to change
// ("state-target"), the attributes to set there ("state-attrs", values taken from the
// state-data object) and optionally a run-time template that replaces the switch's
// "target" objects ("state-tag"). On every change of a watched UI parameter the states
// whose condition holds are applied in order, or the merged unconditional states when
// none holds. Conditions: "name[element]=v1 v2 ..." joined by "&" within a group and
// groups by "|"; "!" before "=" or before the value list negates. Editor thread only.

#include <cstdint>

#include "CArray.h"
#include "CAttrValue.h"
#include "CMap.h"
#include "CObject.h"
#include "CString.h"
#include "CTarget.h"
#include "CUIParamUpdateHandler.h"

namespace zun {

class CUIParam;

class CStateSwitch : public CObject, public CUIParamUpdateHandler {
public:
  // The UI-parameter key of a parameter without a bridge.
  static constexpr const char* kSimpleValue = "*simple-value*";

  struct CCondition {
    CString name;
    uint32_t element = 0;
    bool negated = false;
    CArray<int32_t> values;
  };
  struct CGroup {
    CPtrList<CCondition> conditions;
  };
  struct CExpression {
    CPtrList<CGroup> groups;
  };
  struct CState {
    CExpression condition;
    // state-target text -> the attributes to set on the objects it names
    CMap<CString, CAttrMap> attributes;
    CString tag;
  };

  CStateSwitch() = default;
  ~CStateSwitch() override;
  static CObject* create();

  CError* initChilds() override;

  // --- Update-handler slots (activate and deactivate keep their empty defaults) -----------
  // Keyed by the full name of the parameter's bridge, or kSimpleValue without one.
  void onUIParamAttach(CUIParam* param) override;
  CError* onUIParamChange(CUIParam* param, int32_t first, int32_t count) override;

  CError* registerState(CObject* node);
  CError* applyStates(bool force);

  // --- Conditions ------------------------------------------------------------------------
  CError* buildExpression(const CString& text, CExpression& out);
  CError* ensureUIParam(const CString& name);
  bool evaluate(const CExpression& e);

  const CString& defaultBridge() const { return m_defaultBridge; }
  const CString& currentStateTag() const { return m_currentTag; }
  const CState& defaultState() const { return m_defaultState; }
  const CPtrList<CState>& conditionalStates() const { return m_states; }

private:
  CError* applyState(const CState& state);
  CError* replaceTargets(const CString& tag);
  bool conditionHolds(const CCondition& c);

  CString m_defaultBridge;
  CState m_defaultState;
  CPtrList<CState> m_states;
  CString m_currentTag;
  CPtrList<CTarget<CObject*>> m_targets;
  CMap<CString, CUIParam*> m_params;
};

}  // namespace zun
