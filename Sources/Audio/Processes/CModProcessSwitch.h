#pragma once

// "audio:modProcessSwitch": holds alternative process definitions keyed by a small index
// and instantiates the one its "index" parameter selects between its own input and
// output, rebuilding in the block's update when the index changes (no crossfade). An
// all-pass bank builds a chain of copies of one alternative, one per further band.

#include <cstdint>

#include "CArray.h"
#include "CAudioProcessBase.h"
#include "CAudioProcessDefBase.h"
#include "CMap.h"
#include "CString.h"

namespace zun {

struct CProcessSwitchEntry {
  int32_t index = 0;
  CString childName;
  CAudioProcessDefBase* definition = nullptr;
};

class CModProcessSwitchDef final : public CAudioProcessDefBase {
public:
  static CObject* create();
  CError* initChilds() override;
  CAudioProcessBase* newProcess() override;

  int32_t defaultIndex() const { return m_defaultIndex; }
  bool isAllpassBank() const { return m_isAllpassBank; }
  const CMap<int32_t, CProcessSwitchEntry>& entries() const { return m_entries; }

private:
  int32_t m_defaultIndex = 0;
  CMap<int32_t, CProcessSwitchEntry> m_entries;
  bool m_isAllpassBank = false;
};

class CModProcessSwitch final : public CAudioProcessBase {
public:
  CModProcessSwitch();
  ~CModProcessSwitch() override;
  void reset() override;
  void update() override;
  void process() override;
  void disconnectAll() override;
  void bindParams() override;

  // Inspection.
  int32_t childCount() const { return m_chain.count(); }
  CAudioProcessBase* child(int32_t i) const { return m_chain[i]; }
  int32_t currentIndex() const { return m_currentIndex; }

private:
  void tearDown();
  void build(const CProcessSwitchEntry& entry, int32_t count);

  const CAudioParamStorage* m_indexStorage = nullptr;
  uint32_t m_indexMask = 0;
  const CAudioParamStorage* m_countStorage = nullptr;
  uint32_t m_countMask = 0;
  int32_t m_currentIndex = -99999;
  int32_t m_currentCount = -1;
  CString m_childName;
  CArray<CAudioProcessBase*, 8> m_chain;
  CArray<int32_t, 16> m_forwarded;
};

}  // namespace zun
