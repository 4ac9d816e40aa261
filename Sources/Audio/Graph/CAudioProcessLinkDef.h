#pragma once

// Connections and switches inside a composite definition: links between named children
// and ports ("audio:process-link"), bypass states that switch children and links off by
// parameter values ("audio:process-bypass-state"), and link states that select sets of
// links by a parameter value; with the run-time records that evaluate the states.

#include <cstdint>

#include "CArray.h"
#include "CObject.h"
#include "CString.h"

namespace zun {

class CAudioParamStorage;

class CAudioProcessLinkDef : public CObject {
public:
  static CObject* create();
  CError* init() override;

  int32_t stateId() const { return m_stateId; }
  const CArray<int32_t, 4>& bypassStateIds() const { return m_bypassStateIds; }
  const CString& sourceName() const { return m_sourceName; }
  int32_t sourcePort() const { return m_sourcePort; }
  const CString& destinationName() const { return m_destinationName; }
  int32_t destinationPort() const { return m_destinationPort; }

private:
  CError* parseEnd(const char* attribute, CString& name, int32_t& port, int lineBase);

  int32_t m_stateId = -1;
  CArray<int32_t, 4> m_bypassStateIds;
  CString m_sourceName;
  int32_t m_sourcePort = 0;
  CString m_destinationName;
  int32_t m_destinationPort = 0;
};

// A value range in steps: "[0;1]", "(0.5;*;0.1]".
struct CAudioValueRange {
  uint8_t valid = 0;
  int32_t lower = 0;
  uint8_t lowerOpen = 0;
  uint8_t lowerInclusive = 0;
  int32_t upper = 0;
  uint8_t upperOpen = 0;
  uint8_t upperInclusive = 0;
  double step = 0.0;

  bool contains(double v) const;
};

class CAudioProcessBypassStateDef : public CObject {
public:
  static CObject* create();
  CError* init() override;
  static bool parseRange(CAudioValueRange& range, const CString& text);

  int32_t id() const { return m_id; }
  const CString& param() const { return m_param; }
  double value() const { return m_value; }
  const CAudioValueRange& range() const { return m_range; }
  const CString& andParam() const { return m_andParam; }
  double andValue() const { return m_andValue; }
  const CAudioValueRange& andRange() const { return m_andRange; }
  bool isInverted() const { return m_inverted; }
  // "fades-changes": while audio plays, the composite rewires for a change of this state
  // once the instance's fader has the output on the dry signal.
  bool fadesChanges() const { return m_fadesChanges; }

private:
  int32_t m_id = 0;
  CString m_param;
  double m_value = 0.0;
  CAudioValueRange m_range;
  CString m_andParam;
  double m_andValue = 0.0;
  CAudioValueRange m_andRange;
  bool m_inverted = false;
  bool m_fadesChanges = false;
};

// Has no type id: a description cannot make one; made by code only.
class CAudioProcessLinkStateDef : public CObject {
public:
  CError* init() override;
  const CString& param() const { return m_param; }

private:
  CString m_param;
};

// Run-time record of a bypass state inside a composite process.
struct CAudioProcessBypassState {
  uint32_t group = 0;
  const CAudioProcessBypassStateDef* def = nullptr;
  const CAudioParamStorage* storage = nullptr;
  uint32_t mask = 0;
  const CAudioParamStorage* andStorage = nullptr;
  uint32_t andMask = 0;
  bool hasAnd = false;

  bool isActive(int32_t element) const;
};

// Run-time record of a link state.
struct CAudioProcessLinkState {
  int32_t group = 0;
  int32_t current = -99999;
  const CAudioProcessLinkStateDef* def = nullptr;
  const CAudioParamStorage* storage = nullptr;
  uint32_t mask = 0;

  // Re-reads the state; true when it changed.
  bool poll();
};

}  // namespace zun
