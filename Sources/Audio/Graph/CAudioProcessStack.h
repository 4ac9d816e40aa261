#pragma once

// A stacked process ("is-stacked"): one instance of the definition per channel group
// present at the input (or per channel with "is-channel-stack"), each repeated in series
// as many times as the "stack-param" parameter says for its group (once without it). The
// first stage of a group reads that group's channels; the last stage feeds the outputs.

#include <cstdint>

#include "CArray.h"
#include "CAudioProcessBase.h"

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

  const CAudioParamStorage* m_sizeStorage = nullptr;
  uint32_t m_sizeMask = 0;
  CArray<CAudioStackGroup*, 2> m_groups;
  CArray<CAudioProcessBase*, 4> m_processList;
  CArray<CFeed, 4> m_feeds;
  CArray<CAudioProcessLink*, 4> m_feedLinks;
  // Made ahead by a builder: the first group's first instance.
  CAudioProcessBase* m_spare = nullptr;
};

}  // namespace zun
