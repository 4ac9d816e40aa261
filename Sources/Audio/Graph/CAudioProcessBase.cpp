#include "CAudioProcessBase.h"

#include <cassert>
#include <cstring>

#include "CAudioEnv.h"
#include "CAudioParam.h"
#include "CAudioParamCollector.h"
#include "CAudioParamFilter.h"
#include "CAudioProcessBuildJob.h"
#include "CAudioProcessDefBase.h"
#include "CLog.h"
#include "CZunMemAllocator.h"

namespace zun {

void CAudioRateFade::ask(double clock) {
  assert(m_steered != clock && "a change of rate asked for the fade after the fader ran");
  m_asked = clock;
  if (fader) fader->setUpdatePending();
}

// --- Links and ports -----------------------------------------------------------------------

CAudioProcessLink::CAudioProcessLink(uint32_t linkBus, uint32_t* counter)
    : bus(linkBus), destinationChangeCounter(counter) {
  std::memset(channels, 0, sizeof channels);
  for (CAudioLinkChannel*& entry : table) entry = nullptr;
}

CAudioProcessLink::~CAudioProcessLink() {
  for (CAudioDelayRecord* d : delays) poolDelete(d);
}

bool CAudioProcessLink::setFormat(const CAudioChannelDesc* d, int32_t count, double rate) {
  if (count < 0 || count > kAudioMaxLinkChannels) return false;
  for (int32_t i = 0; i < count; ++i)
    if (d[i].id >= uint32_t(kAudioMaxLinkChannels)) return false;
  bool same = rate == sampleRate && uint32_t(count) == channelCount;
  for (int32_t i = 0; same && i < count; ++i) {
    const CAudioLinkChannel& c = channels[i];
    same = c.ch.slot == (d[i].id & 15) && c.bus == int32_t(d[i].id >> 4) &&
           c.ch.group == d[i].group && c.ch.latency == d[i].latency;
  }
  if (same) return true;
  ++*destinationChangeCounter;
  sampleRate = rate;
  channelCount = uint32_t(count);
  for (int32_t i = 0; i < count; ++i) {
    CAudioLinkChannel& c = channels[i];
    c.ch.slot = d[i].id & 15;
    c.bus = int32_t(d[i].id >> 4);
    c.ch.group = d[i].group;
    c.ch.latency = d[i].latency;
    table[d[i].id] = &c;
  }
  return true;
}

bool CAudioProcessLink::setFormat(const CAudioPortChannel* ports, int32_t count, double rate) {
  CAudioChannelDesc d[kAudioMaxPortChannels];
  if (count < 0 || count > kAudioMaxPortChannels) return false;
  for (int32_t i = 0; i < count; ++i)
    d[i] = {ports[i].ch.slot, ports[i].ch.group, ports[i].ch.latency};
  return setFormat(d, count, rate);
}

CAudioProcessPort::CAudioProcessPort(uint32_t portId) : id(portId) {
  std::memset(channels, 0, sizeof channels);
  for (int32_t i = 0; i < kAudioMaxPortChannels; ++i) {
    channels[i].ch.slot = kAudioSlotUnassigned;
    sources[i] = nullptr;
  }
}

CAudioProcessPort::~CAudioProcessPort() {
  for (CAudioProcessLink* link : links) poolDelete(link);
}

// --- Process ---------------------------------------------------------------------------------

void CAudioProcessBase::logProcessLine(const char* message) const {
  if (m_fullName.isEmpty()) {
    CConsole::printLine("%s", message);
    return;
  }
  char name[1280];
  const CByteBuffer bytes = m_fullName.toUTF8();
  const uint32_t n = bytes.size() < sizeof name - 1 ? bytes.size() : uint32_t(sizeof name - 1);
  std::memcpy(name, bytes.data(), n);
  name[n] = 0;
  CConsole::printLine("%s // %s", message, name);
}

CAudioProcessBase::CAudioProcessBase() {
  m_port0 = poolNew<CAudioProcessPort>(0u);
  ++m_port0->formatCounter;
  m_ports.add(m_port0);
}

CAudioProcessBase::~CAudioProcessBase() {
  while (CAudioParamChangeSlot* slot = m_changeSlots) {
    m_changeSlots = slot->nextOfProcess;
    slot->param->removeChangeSlot(slot);
  }
  CAudioParamCollector* collector = m_context ? m_context->collector : nullptr;
  if (collector)
    for (const CString* name : m_remapNames) collector->releaseRemap(*name);
  // Filters detach from their sources, which the collector still holds.
  m_paramFilters.setCapacity(0);
  for (CAudioTimer* chunk : m_timerChunks) CZunMemAllocator::free(chunk);
  for (CAudioProcessPort* port : m_ports) poolDelete(port);
}

void CAudioProcessBase::setIdentity(const CString& fullName, CAudioProcessDefBase* definition,
                                    CAudioProcessContext* context, int32_t group,
                                    uint32_t element) {
  m_fullName = fullName;
  m_definition = definition;
  m_context = context;
  m_groupIndex = group;
  m_elementIndex = element;
}

int32_t CAudioProcessBase::comboMode() const {
  return m_definition ? m_definition->inputComboMode() : 0;
}

uint32_t CAudioProcessBase::planFrames() const {
  const CAudioEnv* env = m_context ? m_context->env : nullptr;
  if (!env || env->blockFrames == 0 || env->chunkFrames == 0 || m_frames == 0) return m_frames;
  // Rates in the graph are the host's times a power of two, and so are the frames.
  const uint64_t f = uint64_t(env->blockFrames) * m_frames / env->chunkFrames;
  return f > m_frames ? uint32_t(f) : m_frames;
}

void CAudioProcessBase::reserveBlocks(CAudioBufferPool* pool, uint32_t frames, int32_t count,
                                      int32_t doublings, int32_t stageCount) {
  if (!pool || frames == 0) return;
  const size_t bytes = size_t(frames) * sizeof(double);
  pool->reserveAhead(bytes << doublings, count);
  for (int32_t d = doublings - 1; d > 0 && stageCount > 0; --d)
    pool->reserveAhead(bytes << d, stageCount);
}

void CAudioProcessBase::reserveBlocksAhead(int32_t count, int32_t doublings,
                                           int32_t stageCount) const {
  reserveBlocks(m_pool, planFrames(), count, doublings, stageCount);
}

void CAudioProcessBase::planBuildReserve(CAudioProcessBuildJob& job, int32_t count,
                                         int32_t doublings, int32_t stageCount) const {
  job.frames = planFrames();
  job.reserveCount = count;
  job.reserveDoublings = doublings;
  job.stageReserveCount = stageCount;
}

bool CAudioProcessBase::buildsInPlace() const {
  return m_context && m_context->env &&
         m_context->env->buildsInPlace.load(std::memory_order_relaxed) != 0;
}

void CAudioProcessBase::reset() {
  for (CAudioDelayRecord* d : m_delayList) d->delay.reset();
  // The lines start again empty: nothing played is left for a glide to read, and a switch
  // after the reset asks for them again.
  m_keepsZeroDelayLines = 0;
}

CAudioProcessPort* CAudioProcessBase::findPort(uint32_t id) const {
  for (CAudioProcessPort* port : m_ports)
    if (port->id == id) return port;
  return nullptr;
}

CAudioProcessPort* CAudioProcessBase::getPort(uint32_t id) {
  if (CAudioProcessPort* port = findPort(id)) return port;
  CAudioProcessPort* port = poolNew<CAudioProcessPort>(id);
  m_ports.add(port);
  return port;
}

CAudioProcessLink* CAudioProcessBase::newInputLink(uint32_t portId, uint32_t bus) {
  CAudioProcessLink* link = poolNew<CAudioProcessLink>(bus, &m_changeCounter);
  getPort(portId)->links.add(link);
  updateInputList();
  return link;
}

void CAudioProcessBase::removeInputLink(CAudioProcessBase* d, CAudioProcessLink* link) {
  for (CAudioProcessPort* port : d->m_ports) {
    for (int32_t i = 0; i < port->links.count(); ++i) {
      if (port->links[i] != link) continue;
      port->links.removeAt(i);
      poolDelete(link);
      ++d->m_changeCounter;
      d->updateInputList();
      return;
    }
  }
}

void CAudioProcessBase::addOutput(CAudioProcessBase* d, uint32_t dp, uint32_t bus) {
  if (m_isLeaf && m_outputs.count() >= kAudioMaxOutputLinks) {
    logProcessLine("Too many output connections");
    return;
  }
  m_outputs.add(CAudioProcessOutput{d, dp, bus});
  if (m_isLeaf) {
    CAudioProcessLink* link = d->newInputLink(dp, bus);
    m_outputLinks[m_outputs.count() - 1] = link;
    link->setFormat(m_outputFormat, int32_t(m_outputChannelCount), m_outputSampleRate);
  } else if (m_children.isEmpty()) {
    connectPort(0, d, dp);
  } else {
    for (CAudioProcessBase* child : m_children) child->addOutput(d, dp, bus);
  }
}

void CAudioProcessBase::removeOutput(CAudioProcessBase* d, uint32_t dp, uint32_t bus) {
  int32_t index = -1;
  for (int32_t i = 0; i < m_outputs.count(); ++i) {
    const CAudioProcessOutput& o = m_outputs[i];
    if (o.destination == d && o.destinationPort == dp && o.bus == bus) {
      index = i;
      break;
    }
  }
  if (index < 0) return;
  m_outputs.removeAt(index);
  if (m_isLeaf) {
    removeInputLink(d, m_outputLinks[index]);
    for (int32_t i = index; i < kAudioMaxOutputLinks - 1; ++i)
      m_outputLinks[i] = m_outputLinks[i + 1];
    m_outputLinks[kAudioMaxOutputLinks - 1] = nullptr;
  } else if (m_children.isEmpty()) {
    disconnectPort(0, d, dp);
  } else {
    for (CAudioProcessBase* child : m_children) child->removeOutput(d, dp, bus);
  }
}

void CAudioProcessBase::connectPort(uint32_t portId, CAudioProcessBase* d, uint32_t dp) {
  CAudioProcessPort* port = getPort(portId);
  CAudioProcessLink* link = d->newInputLink(dp, 0);
  port->forwards.add(CAudioPortForward{d, dp, link});
  link->setFormat(port->channels, int32_t(port->channelCount), m_inputSampleRate);
  updateOutputList();
}

void CAudioProcessBase::disconnectPort(uint32_t portId, CAudioProcessBase* d, uint32_t dp) {
  CAudioProcessPort* port = findPort(portId);
  if (!port) return;
  for (int32_t i = 0; i < port->forwards.count(); ++i) {
    const CAudioPortForward f = port->forwards[i];
    if (f.destination != d || f.destinationPort != dp) continue;
    removeInputLink(d, f.link);
    port->forwards.removeAt(i);
    if (portId != 0 && port->links.isEmpty() && port->forwards.isEmpty()) ++m_changeCounter;
    break;
  }
  updateOutputList();
}

void CAudioProcessBase::addChild(CAudioProcessBase* child) {
  m_children.add(child);
  const bool first = m_children.count() == 1;
  for (int32_t i = 0; i < m_outputs.count(); ++i) {
    const CAudioProcessOutput o = m_outputs[i];
    if (first) disconnectPort(0, o.destination, o.destinationPort);
    child->addOutput(o.destination, o.destinationPort, o.bus);
  }
}

void CAudioProcessBase::removeChild(CAudioProcessBase* child) {
  int32_t index = -1;
  for (int32_t i = 0; i < m_children.count(); ++i)
    if (m_children[i] == child) index = i;
  if (index < 0) return;
  for (int32_t i = 0; i < m_outputs.count(); ++i) {
    const CAudioProcessOutput o = m_outputs[i];
    child->removeOutput(o.destination, o.destinationPort, o.bus);
  }
  m_children.removeAt(index);
  if (m_children.isEmpty())
    for (int32_t i = 0; i < m_outputs.count(); ++i)
      connectPort(0, m_outputs[i].destination, m_outputs[i].destinationPort);
}

void CAudioProcessBase::disconnectAll() {
  while (!m_outputs.isEmpty()) {
    const CAudioProcessOutput o = m_outputs[0];
    removeOutput(o.destination, o.destinationPort, o.bus);
  }
  m_children.clear();
  for (CAudioProcessPort* port : m_ports) {
    for (const CAudioPortForward& f : port->forwards) removeInputLink(f.destination, f.link);
    port->forwards.clear();
  }
  m_forwardList.clear();
}

void CAudioProcessBase::updateInputList() {
  m_inputList.clear();
  m_delayList.clear();
  for (CAudioProcessPort* port : m_ports)
    for (CAudioProcessLink* link : port->links) {
      m_inputList.add(link);
      for (CAudioDelayRecord* d : link->delays) m_delayList.add(d);
    }
}

void CAudioProcessBase::updateOutputList() {
  m_forwardList.clear();
  for (CAudioProcessPort* port : m_ports)
    for (const CAudioPortForward& f : port->forwards) m_forwardList.add(CForward{f.link, port});
}

CAudioChannel** CAudioProcessBase::findPortChannel(uint32_t portId, uint32_t slot, uint32_t group) {
  CAudioProcessPort* port = findPort(portId);
  if (!port) return nullptr;
  for (uint32_t i = 0; i < port->channelCount; ++i)
    if (port->channels[i].ch.slot == slot && port->channels[i].ch.group == group)
      return &port->sources[i];
  return nullptr;
}

}  // namespace zun
