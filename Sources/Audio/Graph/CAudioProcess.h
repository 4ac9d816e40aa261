#pragma once

// The composite process ("audio:process-def"): named children wired by automatic chains
// and explicit links, switched by link and bypass states, instantiated only while some
// connection uses them, and run in an order in which every process follows those that
// feed it. The wiring is rebuilt on the render thread when a state changes; children a
// change needs are made by a builder (the running wiring plays on until they are ready),
// and children it releases are destroyed there.

#include <cstdint>

#include "CArray.h"
#include "CAudioProcessBase.h"
#include "CAudioProcessBuildJob.h"
#include "CAudioProcessLinkDef.h"
#include "CMap.h"
#include "CString.h"

namespace zun {

struct CAudioProcessChild;

// One wished connection into a child or into the composite's output.
struct CAudioProcessConnection {
  CAudioProcessChild* source;  // null: the composite's input
  uint32_t sourcePort;         // bus of a child source; forwarded port of the composite's input
  uint32_t destinationPort;
  int32_t count;
  int32_t previousCount;
};

struct CAudioProcessChild {
  CString fullName;
  uint8_t active = 1;
  uint8_t isNode = 0;
  CAudioProcessDefBase* definition = nullptr;
  CAudioProcessBase* process = nullptr;
  CArray<CAudioProcessConnection, 2> connections;
  uint32_t orderIndex = 0;
  // Its entry in the composite's build job; -1: made in place.
  int32_t jobItem = -1;
  // Extra instance references a rewiring holds while it runs.
  int32_t held = 0;
};

// The children a state change asks for, made by a builder, and the released ones it
// destroys. Names and definitions are copied when the composite is made.
struct CCompositeBuildJob final : CAudioProcessBuildJob {
  struct CItem {
    CAudioProcessDefBase* definition = nullptr;
    CString fullName;
    CAudioProcessChild* child = nullptr;  // read on the render thread only
    uint8_t wanted = 0;
    CAudioProcessBase* built = nullptr;
  };
  ~CCompositeBuildJob() override;
  void build() override;

  CArray<CItem*, 8> items;  // owned
};

class CAudioProcess : public CAudioProcessBase {
public:
  CAudioProcess();
  ~CAudioProcess() override;

  CError* init() override;
  void reset() override;
  void update() override;
  void process() override;
  void disconnectAll() override;
  // Runs n composites of one definition whose running orders match entry for entry (the
  // bands of a multiband process) step by step: the terminals at each step run together
  // (see CAudioProcessTerminalBase::processTogether), so their modules may share vector
  // lanes or interleave. Composites that do not match run one after the other. None may
  // feed another.
  static void processTogether(CAudioProcess* const* composites, int32_t n);

  CError* addProcess(CAudioProcessDefBase* childDefinition, const CString& name);
  void removeProcess(const CString& name);
  void buildSequence();
  // True while a rewiring for a bypass state that fades waits for the dry output; asks
  // for it in every pass until it is made (the composite's update runs before the
  // processes it holds, the fader among them).
  bool holdsRewiring();

  // Inspection.
  const CArray<CAudioProcessBase*, 8>& sequence() const { return m_sequence; }
  // Whether entry i of the sequence runs together with entry i + 1.
  bool runsWithNext(int32_t i) const { return i < m_withNext.count() && m_withNext[i] != 0; }
  CAudioProcessChild* findChildRecord(const CString& name) const;
  int32_t instanceCount() const { return m_instances.count(); }
  // True while a builder makes children a state change asked for.
  bool buildPending() const { return m_posted != 0; }

private:
  using CConnections = CArray<CAudioProcessConnection, 2>;
  CConnections& connectionsOf(CAudioProcessChild* d) { return d ? d->connections : m_outputs2; }
  void wish(CAudioProcessChild* d, CAudioProcessChild* s, uint32_t sp, uint32_t dp);
  void resolveNode(CAudioProcessChild* node, CAudioProcessChild* d, uint32_t dp, int32_t depth);
  bool isBypassed(const CAudioProcessChild* c) const;
  bool isBypassStateActive(int32_t id) const;
  void wishAutoLinks();
  void wishExplicitLinks();
  void cutUnfed();
  void apply(CAudioProcessChild* d);
  void acquire(CAudioProcessChild* c);
  void release(CAudioProcessChild* c);
  void order();
  void markTogether(CArray<CAudioProcessChild*, 8>& children);
  // Same definition and, entry for entry, the same process types and pairs.
  bool matches(const CAudioProcess& other) const;
  // Counts the connections the current states wish for (previousCount holds the old).
  void plan();
  // With a builder: false, and the missing children posted, when the wiring the states
  // ask for needs children not made yet; the counts are left as they were.
  bool childrenReady(CAudioBuilder* builder);
  void post(CAudioBuilder* builder);
  void takeBuilt();

  CConnections m_outputs2;  // what the composite's output wants
  CMap<CString, CAudioProcessChild*> m_byName;
  CArray<CAudioProcessChild*, 8> m_order;
  CArray<CAudioProcessLinkState*, 2> m_linkStates;
  CArray<CAudioProcessBypassState*, 4> m_bypassStates;
  CMap<int32_t, CAudioProcessBypassState*> m_bypassById;
  int32_t m_removedCount = 0;
  uint8_t m_sequenceDirty = 1;
  // A change of a bypass state that fades waits for the dry output (holdsRewiring).
  uint8_t m_fadedRewire = 0;
  uint8_t m_fadeTick = 0;
  // A block with frames has passed (holdsRewiring).
  uint8_t m_heard = 0;
  CMap<CAudioProcessChild*, uint32_t> m_instances;
  CArray<CAudioProcessBase*, 8> m_sequence;
  // Per entry of m_sequence: 1 when it runs together with the next (see markTogether).
  CArray<uint8_t, 8> m_withNext;
  // Per entry of m_sequence, what it is, told once when the sequence is made rather than
  // asked of its type every block.
  enum : uint8_t { kStepOther = 0, kStepTerminal = 1, kStepComposite = 2 };
  CArray<uint8_t, 8> m_stepKind;
  // Children a ring keeps out of m_sequence: their inputs are dropped after every block.
  CArray<CAudioProcessBase*, 4> m_leftOut;
  CCompositeBuildJob* m_job = nullptr;
  uint8_t m_posted = 0;
  // Set while an update rebuilds the wiring with a builder: released children are left
  // to it.
  uint8_t m_retiring = 0;
  uint8_t m_everBuilt = 0;
};

}  // namespace zun
