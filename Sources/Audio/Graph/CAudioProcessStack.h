#pragma once

// A stacked process ("is-stacked"): one instance of the definition per channel group
// present at the input (or per channel with "is-channel-stack"), each repeated in series
// as many times as the "stack-param" parameter says for its group (once without it). The
// first stage of a group reads that group's channels; the last stage feeds the outputs.
// On the render thread, with a builder, instances are made and destroyed by the builder:
// while the instances of new groups are made, the stack keeps its groups as they were
// (each fed the channels it had, by slot) and the output is on the instance's fader's dry
// signal; the new grouping goes in once they are made and the output is dry.

#include <cstdint>

#include "CArray.h"
#include "CAudioProcessBase.h"
#include "CAudioProcessBuildJob.h"

namespace zun {

class CAudioParamStorage;

struct CAudioStackPort {
  uint32_t portId = 0;
  uint32_t slotMask = 0;  // slots of the group's channels in that port
  uint8_t seen = 0;
};

struct CAudioStackInstance {
  CAudioProcessBase* process = nullptr;
  struct CInput {
    uint32_t portId;
    CAudioProcessLink* link;
  };
  CArray<CInput, 2> inputs;  // first stage only: one link per port carrying the group
  uint8_t wanted = 0;         // its process is being made by a builder
  CAudioProcessLink* inputLink(uint32_t portId) const;
};

struct CAudioStackStage {
  CArray<CAudioStackInstance*, 2> instances;  // one per instance slot
};

struct CAudioStackGroup {
  uint32_t group = 0;
  CArray<CAudioStackPort*, 2> ports;
  uint32_t channelUse[16] = {};
  uint32_t channelCount = 0;
  CArray<int32_t, 2> instanceSlots;  // slot served (-1: the whole group)
  CArray<CAudioStackStage*, 2> stages;
};

// The instances a stack asked for, made by a builder (and the ones it retired destroyed).
struct CStackBuildJob final : CAudioProcessBuildJob {
  struct CRequest {
    uint32_t group;
    int32_t stage;
  };
  ~CStackBuildJob() override;
  void build() override;

  CAudioProcessDefBase* definition = nullptr;
  CArray<CRequest, 4> requests;
  // Result: built[i] answers requests[i] (null where it could not be made).
  CArray<CAudioProcessBase*, 4> built;
};

class CAudioProcessStack : public CAudioProcessBase {
public:
  CAudioProcessStack();
  ~CAudioProcessStack() override;

  CError* init() override;
  void reset() override;
  void update() override;
  void process() override;
  void disconnectAll() override;

  // Inspection.
  int32_t groupCount() const { return m_groups.count(); }
  const CAudioStackGroup* group(int32_t i) const { return m_groups[i]; }
  int32_t processCount() const { return m_processList.count(); }
  // True while a builder makes or destroys instances for the stack.
  bool buildPending() const { return m_posted != 0; }

private:
  struct CFeed {
    CAudioProcessLink* link;
    CAudioChannel* const* source;
    uint32_t id;
  };

  bool channelStack() const;
  CAudioStackInstance* makeInstance(CAudioStackGroup* g, int32_t stage);
  void deleteInstance(CAudioStackInstance* inst, bool isChild);
  void takeApart(CAudioStackGroup* g);
  void addChannel(CAudioStackGroup* g, uint32_t slot);
  void removeChannel(CAudioStackGroup* g, uint32_t slot);
  void addInstanceSlot(CAudioStackGroup* g, int32_t slot);
  void removeInstanceSlot(CAudioStackGroup* g, int32_t index);
  void syncPorts(CAudioStackGroup* g);
  void syncInputLinks(CAudioStackGroup* g);
  void syncStages(CAudioStackGroup* g);
  void rebuildLists();
  // The render thread leaves making and destroying instances to a builder.
  bool defers() const;
  // Instances waiting for a process and processes retired: posted (when the job is idle),
  // or made and destroyed here where nothing defers.
  void postWanted();
  void takeBuilt();
  void fillIn(CAudioStackGroup* g, int32_t stage, int32_t index, CAudioProcessBase* p);
  // Render thread: the instances of groups new at the input are asked of the builder; true
  // while the groups there are keep running as they were.
  bool holdForNewGroups();
  int32_t stagesFor(uint32_t group) const;
  CAudioProcessBase* makeProcess(uint32_t group, int32_t stage);
  // The group the spare instance a builder makes with the stack serves.
  int32_t spareGroup() const;

  const CAudioParamStorage* m_sizeStorage = nullptr;
  uint32_t m_sizeMask = 0;
  CArray<CAudioStackGroup*, 2> m_groups;
  CArray<CAudioProcessBase*, 4> m_processList;
  CArray<CFeed, 4> m_feeds;
  CArray<CAudioProcessLink*, 4> m_feedLinks;
  // Made ahead by a builder: the first group's first instance.
  CAudioProcessBase* m_spare = nullptr;
  CStackBuildJob* m_job = nullptr;
  uint8_t m_posted = 0;
  int32_t m_wanted = 0;  // instances waiting for a process
  // The groups as they were run on until the new groups' instances are made.
  uint8_t m_holding = 0;
  // Made by a builder for new groups, taken by makeInstance.
  struct CReady {
    uint32_t group;
    int32_t stage;
    CAudioProcessBase* process;
  };
  CArray<CReady, 4> m_ready;
  // Cut off on the render thread, for the next build to destroy.
  CArray<CAudioProcessBase*, 4> m_retired;
};

}  // namespace zun
