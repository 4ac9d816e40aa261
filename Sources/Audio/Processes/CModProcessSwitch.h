#pragma once

// "audio:modProcessSwitch": holds alternative process definitions keyed by a small index
// and instantiates the one its "index" parameter selects between its own input and
// output, rebuilding in the block's update when the index changes (no crossfade). An
// all-pass bank builds a chain of copies of one alternative, one per further band.

#include <cstdint>

#include "CArray.h"
#include "CAudioProcessBuildJob.h"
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

// The alternative a switch asked for, made and the one it replaced destroyed by a builder.
struct CSwitchBuildJob final : CAudioProcessBuildJob {
  ~CSwitchBuildJob() override;
  void build() override;

  uint32_t elementShift = 0;
  // Request: the entry (null: no child) and the number of children, with the index and
  // count they answer; install false: nothing to build, only what was retired to destroy.
  bool install = false;
  const CProcessSwitchEntry* entry = nullptr;
  int32_t count = 0;
  int32_t index = 0;
  int32_t countParam = 0;
  // Result.
  CString childName;
  CArray<CAudioProcessBase*, 8> built;
};

class CModProcessSwitch final : public CAudioProcessBase {
public:
  CModProcessSwitch();
  ~CModProcessSwitch() override;
  CError* init() override;
  void reset() override;
  void update() override;
  void process() override;
  void disconnectAll() override;
  void bindParams() override;
  // The one running child, when it is a terminal; else the chain runs here.
  CAudioProcessTerminalBase* openSoleTerminal() override;
  CAudioProcessTerminalBase* soleTerminal() const override;

  // Inspection.
  int32_t childCount() const { return m_chain.count(); }
  CAudioProcessBase* child(int32_t i) const { return m_chain[i]; }
  int32_t currentIndex() const { return m_currentIndex; }
  // True while a builder makes the alternative asked for; the old one keeps running.
  bool buildPending() const { return m_posted != 0; }

private:
  // The switch's own part of a block: its inputs handed on to the chain.
  void handOn();
  // Disconnects the chain; its children are deleted, or kept in retired for a builder.
  void tearDown(CArray<CAudioProcessBase*, 8>* retired);
  void build(const CProcessSwitchEntry& entry, int32_t count);
  void wire();
  // The entry and child count for index and count; false: no child.
  bool resolve(int32_t index, int32_t count, const CProcessSwitchEntry** entry,
               int32_t* n) const;
  void post(CAudioBuilder* builder);
  void postRetired(CAudioBuilder* builder);
  // Installs a finished build, or asks again when the index moved on meanwhile.
  void takeBuilt();
  // A change that fades and is being built: the output is asked to stay dry.
  bool asksForDry() const { return (m_fadesChanges || m_regrowing) && m_posted && m_job->install; }
  // A running child outgrown at a new input rate is built again for it, as a change that
  // fades is (its old structure keeps playing meanwhile, under the dry output).
  void regrow();

  const CAudioParamStorage* m_indexStorage = nullptr;
  uint32_t m_indexMask = 0;
  const CAudioParamStorage* m_countStorage = nullptr;
  uint32_t m_countMask = 0;
  int32_t m_currentIndex = -99999;
  int32_t m_currentCount = -1;
  CString m_childName;
  CArray<CAudioProcessBase*, 8> m_chain;
  CArray<int32_t, 16> m_forwarded;
  CSwitchBuildJob* m_job = nullptr;
  uint8_t m_posted = 0;
  uint8_t m_everBuilt = 0;
  // Set by a change before the first block that a build brings: the output stays dry
  // until it is in.
  uint8_t m_dryUntilIn = 0;
  // "fades-changes": changes while audio plays go in once the output is dry.
  uint8_t m_fadesChanges = 0;
  uint8_t m_regrowing = 0;  // the build posted replaces an outgrown child
  // Index and count of the running chain (the current ones name the last asked for).
  int32_t m_runningIndex = -99999;
  int32_t m_runningCount = -1;
};

}  // namespace zun
