#include "CAudioProcessStack.h"

#include "CAudioProcessBuildJob.h"

#include "CAudioModule.h"
#include "CAudioProcessDefBase.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {
// Audio blocks a stack leaves ahead in its pool for the instances it has built.
constexpr int32_t kReserveBlocks = 48;
}  // namespace

CStackBuildJob::~CStackBuildJob() {
  for (int32_t i = built.count() - 1; i >= 0; --i) poolDelete(built[i]);
}

void CStackBuildJob::build() {
  destroyRetired();
  for (int32_t i = built.count() - 1; i >= 0; --i) poolDelete(built[i]);
  built.clear();
  {
    CBuilding building(this);
    for (const CRequest& r : requests)
      built.add(make(definition, fullName, context, int32_t(r.group), r.stage, pool, true));
  }
  markBuilt();
}

CAudioProcessLink* CAudioStackInstance::inputLink(uint32_t portId) const {
  for (const CInput& in : inputs)
    if (in.portId == portId) return in.link;
  return nullptr;
}

CAudioProcessStack::CAudioProcessStack() {
  m_isLeaf = 0;
}

CAudioProcessStack::~CAudioProcessStack() {
  poolDelete(m_spare);
  CAudioBuildJob::abandon(m_job);
  for (const CReady& r : m_ready) poolDelete(r.process);
  for (CAudioProcessBase* p : m_retired) p->disconnectAll();
  for (int32_t i = m_retired.count() - 1; i >= 0; --i) poolDelete(m_retired[i]);
  for (CAudioStackGroup* g : m_groups) {
    for (CAudioStackStage* s : g->stages) {
      for (CAudioStackInstance* inst : s->instances) {
        poolDelete(inst->process);
        poolDelete(inst);
      }
      poolDelete(s);
    }
    for (CAudioStackPort* p : g->ports) poolDelete(p);
    poolDelete(g);
  }
}

bool CAudioProcessStack::channelStack() const {
  return m_definition && m_definition->isChannelStack();
}

CError* CAudioProcessStack::init() {
  const CString& param = m_definition->stackParam();
  if (!param.isEmpty())
    bindNamedParam(CAudioProcessDefBase::resolveParamName(m_fullName, param), &m_sizeStorage,
                   &m_sizeMask, false, false);
  m_processList.clear();
  m_feeds.clear();
  m_job = poolNew<CStackBuildJob>();
  m_job->setOwner(*this);
  m_job->definition = m_definition;
  if (CAudioBuilder::building()) {
    // Made by a builder: the instance of the first stage of the group the stack is made for
    // is made here too, for the render thread to take when the input format asks for it.
    m_spare = CAudioProcessBuildJob::make(m_definition, m_fullName, m_context, spareGroup(), 0,
                                          m_pool, true);
  }
  return nullptr;
}

int32_t CAudioProcessStack::spareGroup() const {
  return m_groupIndex > 0 ? m_groupIndex : 0;
}

bool CAudioProcessStack::defers() const {
  return m_job && !CAudioBuilder::building() && !buildsInPlace() &&
         CAudioBuilder::forOwner(m_context ? m_context->env : nullptr);
}

CAudioProcessBase* CAudioProcessStack::makeProcess(uint32_t group, int32_t stage) {
  return CAudioProcessBuildJob::make(m_definition, m_fullName, m_context, int32_t(group), stage,
                                     m_pool, true);
}

CAudioStackInstance* CAudioProcessStack::makeInstance(CAudioStackGroup* g, int32_t stage) {
  auto* inst = poolNew<CAudioStackInstance>();
  if (m_spare && g->group == uint32_t(spareGroup()) && stage == 0) {
    inst->process = m_spare;
    m_spare = nullptr;
    return inst;
  }
  for (int32_t i = 0; i < m_ready.count(); ++i)
    if (m_ready[i].group == g->group && m_ready[i].stage == stage) {
      inst->process = m_ready[i].process;
      m_ready.removeAt(i);
      return inst;
    }
  if (defers()) {
    // Making it takes locks and memory: the builder makes it (postWanted).
    inst->wanted = 1;
    ++m_wanted;
    return inst;
  }
  inst->process = makeProcess(g->group, stage);
  return inst;
}

void CAudioProcessStack::deleteInstance(CAudioStackInstance* inst, bool isChild) {
  if (inst->wanted) --m_wanted;
  if (inst->process) {
    if (isChild) removeChild(inst->process);
    if (defers()) {
      // Cut off here; the builder undoes its own links and destroys it.
      for (const CAudioStackInstance::CInput& in : inst->inputs)
        removeInputLink(inst->process, in.link);
      m_retired.add(inst->process);
    } else {
      inst->process->disconnectAll();
      poolDelete(inst->process);
    }
  }
  poolDelete(inst);
}

void CAudioProcessStack::fillIn(CAudioStackGroup* g, int32_t stage, int32_t index,
                                CAudioProcessBase* p) {
  CAudioStackInstance* inst = g->stages[stage]->instances[index];
  inst->wanted = 0;
  --m_wanted;
  inst->process = p;
  if (!p) return;
  CAudioStackInstance* prev = stage > 0 ? g->stages[stage - 1]->instances[index] : nullptr;
  if (prev && prev->process) prev->process->addOutput(p, 0, 0);
  if (stage + 1 < g->stages.count()) {
    CAudioStackInstance* next = g->stages[stage + 1]->instances[index];
    if (next->process) p->addOutput(next->process, 0, 0);
  } else {
    addChild(p);
  }
}

void CAudioProcessStack::postWanted() {
  if (m_posted || (m_wanted == 0 && m_retired.isEmpty())) return;
  CAudioBuilder* builder = CAudioBuilder::forOwner(m_context ? m_context->env : nullptr);
  if (!defers() || !builder) {
    // In place (offline, a start's or a reset's pass, no builder).
    for (CAudioProcessBase* p : m_retired) p->disconnectAll();
    for (int32_t i = m_retired.count() - 1; i >= 0; --i) poolDelete(m_retired[i]);
    m_retired.clear();
    for (CAudioStackGroup* g : m_groups) {
      for (int32_t k = 0; k < g->stages.count(); ++k)
        for (int32_t i = 0; i < g->stages[k]->instances.count(); ++i)
          if (g->stages[k]->instances[i]->wanted) fillIn(g, k, i, makeProcess(g->group, k));
      syncInputLinks(g);
    }
    rebuildLists();
    return;
  }
  m_job->requests.clear();
  for (CAudioStackGroup* g : m_groups)
    for (int32_t k = 0; k < g->stages.count(); ++k)
      for (CAudioStackInstance* inst : g->stages[k]->instances)
        if (inst->wanted) m_job->requests.add(CStackBuildJob::CRequest{g->group, k});
  for (CAudioProcessBase* p : m_retired) m_job->retired.add(p);
  m_retired.clear();
  m_job->inputRate = m_inputSampleRate;
  planBuildReserve(*m_job, kReserveBlocks);
  m_job->channels = m_port0 ? m_port0->channelCount : 0;
  m_job->state.store(CAudioBuildJob::kPosted, std::memory_order_release);
  m_posted = 1;
  builder->post(m_job);
}

void CAudioProcessStack::takeBuilt() {
  // While audio plays new instances go in once the output is dry: they start unheard.
  if (!m_job->requests.isEmpty() && m_context && m_context->rateFade.fader && audioPlaying() &&
      !m_context->rateFade.dry)
    return;
  if (!m_job->take(&m_updatePending)) return;
  m_posted = 0;
  if (m_holding) {
    // The new groups' instances: the grouping at the input goes in now.
    m_holding = 0;
    for (int32_t r = 0; r < m_job->requests.count(); ++r)
      if (m_job->built[r])
        m_ready.add(CReady{m_job->requests[r].group, m_job->requests[r].stage, m_job->built[r]});
    m_job->requests.clear();
    m_job->built.clear();
    m_planRebuilt = 1;
    return;
  }
  for (int32_t r = 0; r < m_job->requests.count(); ++r) {
    const CStackBuildJob::CRequest& req = m_job->requests[r];
    CAudioProcessBase* p = m_job->built[r];
    bool placed = false;
    for (CAudioStackGroup* g : m_groups) {
      if (placed || g->group != req.group || req.stage >= g->stages.count()) continue;
      const CArray<CAudioStackInstance*, 2>& list = g->stages[req.stage]->instances;
      for (int32_t i = 0; i < list.count() && !placed; ++i)
        if (list[i]->wanted) {
          fillIn(g, req.stage, i, p);
          placed = true;
        }
    }
    // Asked for by an instance gone meanwhile: the next build destroys it.
    if (!placed && p) m_retired.add(p);
  }
  m_job->requests.clear();
  m_job->built.clear();
  for (CAudioStackGroup* g : m_groups) syncInputLinks(g);
  rebuildLists();
}

void CAudioProcessStack::addInstanceSlot(CAudioStackGroup* g, int32_t slot) {
  g->instanceSlots.add(slot);
  CAudioStackInstance* previous = nullptr;
  for (int32_t k = 0; k < g->stages.count(); ++k) {
    CAudioStackInstance* inst = makeInstance(g, k);
    g->stages[k]->instances.add(inst);
    if (previous && previous->process && inst->process)
      previous->process->addOutput(inst->process, 0, 0);
    previous = inst;
  }
  if (previous && previous->process) addChild(previous->process);
}

// Instances go first to last: each one, disconnecting, removes its link into the next
// while that one still exists.
void CAudioProcessStack::removeInstanceSlot(CAudioStackGroup* g, int32_t index) {
  const int32_t last = g->stages.count() - 1;
  for (int32_t k = 0; k <= last; ++k) {
    CAudioStackStage* s = g->stages[k];
    deleteInstance(s->instances[index], k == last);
    s->instances.removeAt(index);
  }
  g->instanceSlots.removeAt(index);
}

void CAudioProcessStack::addChannel(CAudioStackGroup* g, uint32_t slot) {
  if (g->channelUse[slot]++ > 0) return;
  ++g->channelCount;
  if (!channelStack()) {
    if (g->instanceSlots.isEmpty()) addInstanceSlot(g, -1);
  } else {
    addInstanceSlot(g, int32_t(slot));
  }
}

void CAudioProcessStack::removeChannel(CAudioStackGroup* g, uint32_t slot) {
  if (g->channelUse[slot] == 0 || --g->channelUse[slot] > 0) return;
  --g->channelCount;
  for (int32_t i = g->instanceSlots.count() - 1; i >= 0; --i) {
    const int32_t served = g->instanceSlots[i];
    if ((channelStack() && served == int32_t(slot)) || (!channelStack() && g->channelCount == 0))
      removeInstanceSlot(g, i);
  }
}

void CAudioProcessStack::takeApart(CAudioStackGroup* g) {
  const int32_t last = g->stages.count() - 1;
  for (int32_t k = 0; k <= last; ++k) {
    CAudioStackStage* s = g->stages[k];
    for (CAudioStackInstance* inst : s->instances) deleteInstance(inst, k == last);
    poolDelete(s);
  }
  g->stages.clear();
  for (CAudioStackPort* p : g->ports) poolDelete(p);
  poolDelete(g);
}

void CAudioProcessStack::syncInputLinks(CAudioStackGroup* g) {
  if (g->stages.isEmpty()) return;
  for (CAudioStackInstance* inst : g->stages[0]->instances) {
    if (!inst->process) continue;
    // Drop links of ports that no longer carry the group.
    for (int32_t i = inst->inputs.count() - 1; i >= 0; --i) {
      const uint32_t portId = inst->inputs[i].portId;
      bool carried = false;
      for (CAudioStackPort* p : g->ports) carried = carried || (p->portId == portId && p->slotMask);
      if (carried) continue;
      removeInputLink(inst->process, inst->inputs[i].link);
      inst->inputs.removeAt(i);
    }
    for (CAudioStackPort* p : g->ports)
      if (p->slotMask && !inst->inputLink(p->portId))
        inst->inputs.add(
            CAudioStackInstance::CInput{p->portId, inst->process->newInputLink(p->portId, 0)});
  }
}

void CAudioProcessStack::syncPorts(CAudioStackGroup* g) {
  for (CAudioStackPort* p : g->ports) p->seen = 0;
  for (CAudioProcessPort* port : m_ports) {
    CAudioStackPort* rec = nullptr;
    for (CAudioStackPort* p : g->ports)
      if (p->portId == port->id) rec = p;
    if (!rec) {
      rec = poolNew<CAudioStackPort>();
      rec->portId = port->id;
      g->ports.add(rec);
    }
    rec->seen = 1;
    uint32_t mask = 0;
    for (uint32_t k = 0; k < port->channelCount; ++k)
      if (port->channels[k].ch.group == g->group) mask |= 1u << (port->channels[k].ch.slot & 15);
    for (uint32_t s = 0; s < 16; ++s) {
      const uint32_t bit = 1u << s;
      if ((rec->slotMask & bit) && !(mask & bit)) removeChannel(g, s);
      if (!(rec->slotMask & bit) && (mask & bit)) addChannel(g, s);
    }
    rec->slotMask = mask;
  }
  for (int32_t i = g->ports.count() - 1; i >= 0; --i) {
    CAudioStackPort* rec = g->ports[i];
    if (rec->seen) continue;
    for (uint32_t s = 0; s < 16; ++s)
      if (rec->slotMask & (1u << s)) removeChannel(g, s);
    poolDelete(rec);
    g->ports.removeAt(i);
  }
  syncInputLinks(g);
}

void CAudioProcessStack::syncStages(CAudioStackGroup* g) {
  // A stack runs at least one stage: its group's audio keeps flowing.
  const int32_t n = stagesFor(g->group);
  const int32_t have = g->stages.count();
  if (n == have) return;
  const int32_t slots = g->instanceSlots.count();
  if (n > have) {
    if (have > 0)
      for (CAudioStackInstance* inst : g->stages[have - 1]->instances)
        if (inst->process) removeChild(inst->process);
    for (int32_t k = have; k < n; ++k) {
      auto* stage = poolNew<CAudioStackStage>();
      g->stages.add(stage);
      for (int32_t i = 0; i < slots; ++i) {
        CAudioStackInstance* inst = makeInstance(g, k);
        stage->instances.add(inst);
        CAudioStackInstance* prev = k > 0 ? g->stages[k - 1]->instances[i] : nullptr;
        if (prev && prev->process && inst->process) prev->process->addOutput(inst->process, 0, 0);
      }
    }
    if (have == 0) syncInputLinks(g);
  } else {
    for (int32_t i = 0; i < slots; ++i) {
      CAudioStackInstance* kept = g->stages[n - 1]->instances[i];
      CAudioStackInstance* next = g->stages[n]->instances[i];
      if (kept->process && next->process) kept->process->removeOutput(next->process, 0, 0);
    }
    for (int32_t k = n; k < have; ++k) {
      CAudioStackStage* s = g->stages[k];
      for (CAudioStackInstance* inst : s->instances) deleteInstance(inst, k == have - 1);
      poolDelete(s);
    }
    g->stages.setCount(n);
  }
  for (CAudioStackInstance* inst : g->stages[n - 1]->instances)
    if (inst->process) addChild(inst->process);
}

void CAudioProcessStack::rebuildLists() {
  m_processList.clear();
  for (CAudioStackGroup* g : m_groups)
    for (CAudioStackStage* s : g->stages)
      for (CAudioStackInstance* inst : s->instances)
        if (inst->process) m_processList.add(inst->process);
  m_feeds.clear();
  m_feedLinks.clear();
  for (CAudioStackGroup* g : m_groups) {
    if (g->stages.isEmpty()) continue;
    for (CAudioStackPort* rec : g->ports) {
      CAudioProcessPort* port = findPort(rec->portId);
      if (!port) continue;
      for (int32_t i = 0; i < g->instanceSlots.count(); ++i) {
        CAudioStackInstance* inst = g->stages[0]->instances[i];
        CAudioProcessLink* link = inst->inputLink(rec->portId);
        if (!link) continue;
        m_feedLinks.add(link);
        const int32_t served = g->instanceSlots[i];
        CAudioChannelDesc d[kAudioMaxPortChannels];
        int32_t count = 0;
        for (uint32_t k = 0; k < port->channelCount; ++k) {
          const CAudioChannel& c = port->channels[k].ch;
          const bool ours = m_holding ? c.slot < 16 && ((rec->slotMask >> c.slot) & 1) != 0
                                      : c.group == g->group;
          if (!ours || (served >= 0 && c.slot != uint32_t(served))) continue;
          d[count++] = {c.slot, c.group, uint32_t(m_inputLatency)};
          m_feeds.add(CFeed{link, &port->sources[k], c.slot});
        }
        link->setFormat(d, count, m_inputSampleRate);
      }
    }
  }
}

int32_t CAudioProcessStack::stagesFor(uint32_t group) const {
  int32_t n = 1;
  if (paramHasValues(m_sizeStorage)) n = paramInt(readParamValue(m_sizeStorage, group, 0));
  return n < 1 ? 1 : n;
}

bool CAudioProcessStack::holdForNewGroups() {
  if (m_holding) {
    if (!m_posted) m_holding = 0;
    return m_holding != 0;
  }
  if (m_groups.isEmpty() || m_posted || !defers()) return false;
  CAudioBuilder* builder = CAudioBuilder::forOwner(m_context ? m_context->env : nullptr);
  if (!builder) return false;
  m_job->requests.clear();
  for (uint32_t k = 0; k < m_port0->channelCount; ++k) {
    const CAudioChannel& c = m_port0->channels[k].ch;
    bool have = false;
    for (CAudioStackGroup* g : m_groups) have = have || g->group == c.group;
    for (const CStackBuildJob::CRequest& r : m_job->requests) have = have || r.group == c.group;
    for (const CReady& r : m_ready) have = have || r.group == c.group;
    if (have && !channelStack()) continue;
    if (channelStack()) {
      // One instance a channel: a new group's channels each, or a known group's new slot.
      bool served = false;
      for (CAudioStackGroup* g : m_groups)
        if (g->group == c.group && c.slot < 16 && g->channelUse[c.slot] > 0) served = true;
      if (served) continue;
    }
    for (int32_t s = 0; s < stagesFor(c.group); ++s)
      m_job->requests.add(CStackBuildJob::CRequest{c.group, s});
  }
  if (m_job->requests.isEmpty()) return false;
  for (CAudioProcessBase* p : m_retired) m_job->retired.add(p);
  m_retired.clear();
  m_job->inputRate = m_inputSampleRate;
  planBuildReserve(*m_job, kReserveBlocks);
  m_job->channels = m_port0->channelCount;
  m_job->state.store(CAudioBuildJob::kPosted, std::memory_order_release);
  m_posted = 1;
  m_holding = 1;
  builder->post(m_job);
  return true;
}

void CAudioProcessStack::update() {
  if (m_posted) takeBuilt();
  if (m_planRebuilt && holdForNewGroups()) {
    // The groups run on, each fed the channels it had.
    rebuildLists();
    return;
  }
  if (!m_planRebuilt && m_sizeMask == 0) {
    postWanted();
    return;
  }
  // Groups present on the first input port.
  uint32_t present[kAudioMaxPortChannels];
  int32_t presentCount = 0;
  for (uint32_t k = 0; k < m_port0->channelCount; ++k) {
    const uint32_t g = m_port0->channels[k].ch.group;
    bool seen = false;
    for (int32_t i = 0; i < presentCount; ++i) seen = seen || present[i] == g;
    if (!seen) present[presentCount++] = g;
  }
  for (int32_t i = m_groups.count() - 1; i >= 0; --i) {
    bool keep = false;
    for (int32_t j = 0; j < presentCount; ++j) keep = keep || present[j] == m_groups[i]->group;
    if (keep) continue;
    takeApart(m_groups[i]);
    m_groups.removeAt(i);
  }
  // New groups in ascending order.
  for (;;) {
    int64_t next = -1;
    for (int32_t j = 0; j < presentCount; ++j) {
      bool have = false;
      for (CAudioStackGroup* g : m_groups) have = have || g->group == present[j];
      if (!have && (next < 0 || present[j] < next)) next = present[j];
    }
    if (next < 0) break;
    auto* g = poolNew<CAudioStackGroup>();
    g->group = uint32_t(next);
    m_groups.add(g);
  }
  for (CAudioStackGroup* g : m_groups) {
    syncStages(g);
    syncPorts(g);
  }
  // Made for a grouping that moved on meanwhile.
  for (const CReady& r : m_ready) m_retired.add(r.process);
  m_ready.clear();
  rebuildLists();
  postWanted();
}

void CAudioProcessStack::process() {
  // A finished build is taken in the update pass, at the start of a block.
  if (m_posted && m_job->state.load(std::memory_order_acquire) == CAudioBuildJob::kDone)
    m_updatePending = 1;
  prepareInputs();
  // Instances waiting for the builder: the output stays dry until they are in.
  if (m_wanted > 0 || m_holding) askRateFade();
  for (const CFeed& f : m_feeds) {
    double* b = *f.source ? (*f.source)->buffer : nullptr;
    CAudioLinkChannel* target = f.link->channelById(f.id);
    if (!b || !target) continue;
    retainAudioBuffer(b);
    target->ch.buffer = b;
  }
  for (CAudioProcessLink* link : m_feedLinks) link->frames = m_frames;
  releaseInputs();
  for (CAudioProcessBase* p : m_processList) p->process();
}

void CAudioProcessStack::reset() {
  CAudioProcessBase::reset();
  for (CAudioProcessBase* p : m_processList) p->reset();
}

void CAudioProcessStack::disconnectAll() {
  for (CAudioStackGroup* g : m_groups)
    for (CAudioStackStage* s : g->stages)
      for (CAudioStackInstance* inst : s->instances)
        if (inst->process) inst->process->disconnectAll();
  CAudioProcessBase::disconnectAll();
}

}  // namespace zun
