#include "CAudioProcessTerminal.h"

#include <cmath>
#include <numbers>
#include <cstdio>
#include <cstring>

#include "CAudioBuilder.h"
#include "CAudioEnv.h"
#include "CAudioParamProcessDefs.h"
#include "CAudioProcessBuildJob.h"
#include "CAudioProcessContext.h"
#include "CAudioProcessDefBase.h"
#include "CLog.h"

namespace zun {

namespace {
constexpr double kHalfPi = 1.5707963267948966;

// A module's update may set its output count; it never exceeds its output records.
void updateModule(CAudioModule* m) {
  m->update();
  if (m->outputCount > uint32_t(kAudioModuleMaxOutputs)) m->outputCount = kAudioModuleMaxOutputs;
}

int32_t roundHalfAway(double x) {
  return int32_t(x >= 0 ? std::floor(x + 0.5) : -std::floor(0.5 - x));
}
}  // namespace

CAudioProcessTerminalBase::~CAudioProcessTerminalBase() {
  for (int32_t i = m_spares.count() - 1; i >= 0; --i) poolDelete(m_spares[i]);
  for (int32_t i = m_units.count() - 1; i >= 0; --i) {
    CAudioModuleUnit* u = m_units[i];
    poolDelete(u->previous);
    poolDelete(u->current);
    poolDelete(u);
  }
}

CError* CAudioProcessTerminalBase::init() {
  m_highestParam = -1;
  const auto& allocs = m_definition->paramAllocs();
  m_slots.setCapacity(allocs.count());
  for (auto& node : allocs) {
    CAudioModuleParamSlot* s = m_slots.add();
    *s = CAudioModuleParamSlot{node.key, 0, uint8_t(node.value->isSmoothUpdate() ? 1 : 0),
                               uint8_t(node.value->useAllGroups() ? 1 : 0), nullptr};
    if (node.key > m_highestParam) m_highestParam = node.key;
  }
  // Bound after the array holds its final storage: the change slots keep mask addresses.
  for (CAudioModuleParamSlot& s : m_slots)
    bindParamAlloc(allocs.find(s.index)->value, &s.storage, &s.mask);
  m_moduleList.clear();
  m_moduleListChanged = 0;
  const double seconds = m_definition->getAttrDouble("xfade-length");
  m_crossfadeSeconds = seconds > 0.0001 ? seconds : 0.0001;
  // Made by a builder: the units come later, on the render thread, when the input's format
  // is known; the modules they take are made and prepared here, one per channel the build
  // expects (two where it does not know), twice as many where a change may fade (the first
  // crossfade takes a module per unit), and more come from warm memory.
  if (CAudioBuilder::building()) {
    warmModuleClass();
    const CAudioProcessBuildJob* job = CAudioProcessBuildJob::current();
    int32_t n = job && job->channels > 0 ? int32_t(job->channels) : 2;
    if (m_definition->isTerminalWhole()) n = 1;
    if (n > kAudioMaxPortChannels) n = kAudioMaxPortChannels;
    bool fades = m_definition->isSmoothUpdate();
    for (const CAudioModuleParamSlot& s : m_slots) fades = fades || s.smooth;
    if (fades) n *= 2;
    while (m_spares.count() < n) m_spares.add(makeModule());
  }
  return nullptr;
}

void CAudioProcessTerminalBase::regModuleParam(int32_t index,
                                               const CAudioParamStorage** storageOut) {
  for (const CAudioModuleParamSlot& s : m_slots)
    if (s.index == index) {
      *storageOut = s.storage;
      return;
    }
  char message[64];
  std::snprintf(message, sizeof message, "regModuleParam error %i", index);
  logProcessLine(message);
}

void CAudioProcessTerminalBase::findPortChannels(CAudioChannel* const** out,
                                                 CAudioChannel* const* const* reference, int32_t n,
                                                 uint32_t portId) {
  CAudioProcessPort* port = findPort(portId);
  for (int32_t i = 0; i < n; ++i) out[i] = nullptr;
  if (!port || port->channelCount == 0) return;
  auto matches = [&](uint32_t k, const CAudioChannel* ref, bool slotToo) {
    const CAudioChannel& c = port->channels[k].ch;
    return c.group == ref->group && (!slotToo || c.slot == ref->slot);
  };
  if (n == 1) {
    const CAudioChannel* ref = reference[0] ? *reference[0] : nullptr;
    if (!ref) return;
    int32_t lastGroup = -1;
    for (uint32_t k = 0; k < port->channelCount; ++k) {
      if (matches(k, ref, true)) {
        out[0] = &port->sources[k];
        return;
      }
      if (matches(k, ref, false)) lastGroup = int32_t(k);
    }
    if (lastGroup >= 0) out[0] = &port->sources[lastGroup];
    return;
  }
  for (int32_t i = 0; i < n; ++i) {
    const CAudioChannel* ref = reference[i] ? *reference[i] : nullptr;
    if (!ref) continue;
    for (uint32_t k = 0; k < port->channelCount; ++k)
      if (matches(k, ref, true)) {
        out[i] = &port->sources[k];
        break;
      }
  }
}

CAudioModule* CAudioProcessTerminalBase::acquireModule() {
  if (!m_spares.isEmpty()) {
    CAudioModule* m = m_spares[m_spares.count() - 1];
    m_spares.setCount(m_spares.count() - 1);
    return m;
  }
  return makeModule();
}

CAudioModule* CAudioProcessTerminalBase::makeModule() {
  CAudioModule* m = newModule();
  m->owner = this;
  m->poolSet = m_poolSet;
  m->pool = m_pool;
  m->element = m_elementIndex;
  m->paramCount = uint32_t(m_highestParam + 1);
  m->changedFlags.setCount(m_highestParam + 1);
  for (uint8_t*& f : m->changedFlags) f = nullptr;
  m->bindParams();
  m->prepare();
  return m;
}

void CAudioProcessTerminalBase::retire(CAudioModule* m) {
  if (m) m_spares.add(m);
}

void CAudioProcessTerminalBase::markModule(CAudioModule* m, int32_t index) {
  if (index >= 0 && index < m->changedFlags.count() && m->changedFlags[index])
    *m->changedFlags[index] = 1;
  m->anyChanged = 1;
}

void CAudioProcessTerminalBase::rebuildUnits() {
  CAudioProcessPort* port = m_port0;
  CArray<CAudioModule*, 16> made;
  if (m_definition->isTerminalWhole()) {
    if (m_units.isEmpty()) {
      auto* u = poolNew<CAudioModuleUnit>();
      u->current = acquireModule();
      u->current->group = uint32_t(m_groupIndex);
      u->current->slot = -1;
      m_units.add(u);
      made.add(u->current);
      m_moduleListChanged = 1;
    }
    CAudioModule* m = m_units[0]->current;
    m->inputCount = port->channelCount;
    for (uint32_t k = 0; k < port->channelCount; ++k) m->inputs[k] = &port->sources[k];
  } else {
    int32_t groupOf[kAudioMaxPortChannels], positionOf[kAudioMaxPortChannels];
    for (int32_t s = 0; s < kAudioMaxPortChannels; ++s) groupOf[s] = positionOf[s] = -1;
    for (uint32_t k = 0; k < port->channelCount; ++k) {
      const uint32_t s = port->channels[k].ch.slot & 15;
      groupOf[s] = int32_t(port->channels[k].ch.group);
      positionOf[s] = int32_t(k);
    }
    bool present[kAudioMaxPortChannels] = {};
    for (int32_t s = 0; s < kAudioMaxPortChannels; ++s) present[s] = positionOf[s] >= 0;
    for (int32_t i = 0; i < m_units.count();) {
      CAudioModuleUnit* u = m_units[i];
      const int32_t s = u->current->slot;
      if (s >= 0 && s < kAudioMaxPortChannels && present[s]) {
        u->current->group = uint32_t(groupOf[s]);
        present[s] = false;
        ++i;
        continue;
      }
      retire(u->current);
      poolDelete(u->previous);
      poolDelete(u);
      m_units.removeAt(i);
      m_moduleListChanged = 1;
    }
    for (int32_t s = 0; s < kAudioMaxPortChannels; ++s) {
      if (!present[s]) continue;
      auto* u = poolNew<CAudioModuleUnit>();
      u->current = acquireModule();
      u->current->group = uint32_t(groupOf[s]);
      u->current->slot = s;
      // Units stay in slot order.
      int32_t at = m_units.count();
      for (int32_t i = 0; i < m_units.count(); ++i)
        if (m_units[i]->current->slot > s) {
          at = i;
          break;
        }
      m_units.add(nullptr);
      for (int32_t i = m_units.count() - 1; i > at; --i) m_units[i] = m_units[i - 1];
      m_units[at] = u;
      made.add(u->current);
      m_moduleListChanged = 1;
    }
    for (CAudioModuleUnit* u : m_units) {
      const int32_t s = u->current->slot;
      u->current->inputs[0] = &port->sources[positionOf[s]];
      u->current->inputCount = 1;
    }
  }
  for (CAudioModuleUnit* u : m_units) {
    CAudioModule* m = u->current;
    m->sampleRate = m_inputSampleRate;
    m->inputLatency = uint32_t(m_inputLatency);
    m->outputCount = m->inputCount;
    for (uint32_t k = 0; k < m->inputCount; ++k) {
      const CAudioChannel* c = *m->inputs[k];
      m->outputs[k].id = c ? c->slot : 0;
      m->outputs[k].group = c ? c->group : 0;
      m->outputs[k].latency = uint32_t(m_inputLatency);
    }
  }
  for (CAudioModule* m : made) m->init();
}

void CAudioProcessTerminalBase::update() {
  bool runUpdates = true;
  if (m_planRebuilt) {
    for (CAudioModuleUnit* u : m_pending) finishCrossfade(u);
    m_pending.clear();
    rebuildUnits();
    m_outputFormatChanged = 1;
    clearTimers();
    m_crossfadeSamples = roundHalfAway(m_inputSampleRate * m_crossfadeSeconds);
    for (const CAudioModuleParamSlot& s : m_slots)
      for (CAudioModuleUnit* u : m_units) markModule(u->current, s.index);
    for (CAudioModuleUnit* u : m_units) {
      u->current->forcedUpdateFlag = 1;
      u->current->anyChanged = 1;
    }
  } else {
    bool smooth = m_definition->isSmoothUpdate();
    bool changed = false;
    for (const CAudioModuleParamSlot& s : m_slots) {
      if (s.mask == 0) continue;
      const CAudioModuleParamSlot* t =
          (s.index >= 0 && s.index < m_slots.count()) ? &m_slots[s.index] : &s;
      for (CAudioModuleUnit* u : m_units) {
        bool mark = t->allGroups != 0;
        if (!mark) {
          const bool perGroup = paramHasValues(t->storage) && !t->storage->format().singleGroup;
          const uint32_t bit = perGroup ? u->current->group : 0;
          mark = bit < 32 && (s.mask & (1u << bit)) != 0;
        }
        if (mark) markModule(u->current, s.index);
      }
      smooth = smooth || s.smooth;
      changed = true;
    }
    if (changed && smooth) {
      fadeChangedUnits();
      // The crossfade configured the new units itself.
      runUpdates = false;
    }
  }
  for (CAudioModuleUnit* u : m_units) {
    CAudioModule* m = u->current;
    if (!runUpdates || !m->anyChanged) continue;
    updateModule(m);
    m->forcedUpdateFlag = 0;
    m->anyChanged = 0;
  }
  for (CAudioModuleUnit* u : m_units)
    for (uint8_t* f : u->current->changedFlags)
      if (f) *f = 0;
  for (int32_t i = 0; i < m_pending.count();) {
    CAudioModuleUnit* u = m_pending[i];
    if (!u->timerElapsed) {
      ++i;
      continue;
    }
    if (!u->restartRequested) {
      finishCrossfade(u);
      m_pending.removeAt(i);
      continue;
    }
    u->restartRequested = 0;
    if (startCrossfade(u, true))
      ++i;
    else
      m_pending.removeAt(i);
  }
  applyListChanges();
}

void CAudioProcessTerminalBase::fadeChangedUnits() {
  // Before the instance has rendered any audio there is nothing to fade from: the
  // freshly configured module takes over at once.
  const bool ramp = audioPlaying();
  for (CAudioModuleUnit* u : m_units) {
    if (!u->current->anyChanged) continue;
    if (u->crossfadeActive) {
      u->restartRequested = 1;
      u->current->anyChanged = 0;
    } else if (startCrossfade(u, ramp)) {
      m_pending.add(u);
    }
  }
}

void CAudioProcessTerminalBase::fadeEveryUnit() {
  for (CAudioModuleUnit* u : m_units) u->current->anyChanged = 1;
  fadeChangedUnits();
}

void CAudioProcessTerminalBase::applyListChanges() {
  if (m_outputFormatChanged) {
    m_outputFormatChanged = 0;
    m_outputListChanged = 0;
    announceFormat();
  }
  if (m_outputListChanged) {
    m_outputListChanged = 0;
    rebuildOutputList();
  }
  if (m_moduleListChanged) {
    m_moduleListChanged = 0;
    rebuildModuleList();
  }
}

bool CAudioProcessTerminalBase::startCrossfade(CAudioModuleUnit* u, bool ramp) {
  if (u->previous) retire(u->previous);
  u->previous = u->current;
  u->current = acquireModule();
  m_outputListChanged = 1;
  m_moduleListChanged = 1;
  CAudioModule* p = u->previous;
  CAudioModule* c = u->current;
  c->group = p->group;
  c->slot = p->slot;
  c->sampleRate = p->sampleRate;
  c->inputLatency = p->inputLatency;
  c->inputCount = p->inputCount;
  for (uint32_t k = 0; k < p->inputCount; ++k) c->inputs[k] = p->inputs[k];
  c->outputCount = c->inputCount;
  for (uint32_t k = 0; k < c->inputCount; ++k) {
    const CAudioChannel* ch = *c->inputs[k];
    c->outputs[k].id = ch ? ch->slot : 0;
    c->outputs[k].group = ch ? ch->group : 0;
    c->outputs[k].latency = p->inputLatency;
  }
  c->init();
  for (const CAudioModuleParamSlot& s : m_slots) markModule(c, s.index);
  c->forcedUpdateFlag = 1;
  updateModule(c);
  c->forcedUpdateFlag = 0;
  c->anyChanged = 0;
  for (uint8_t* f : c->changedFlags)
    if (f) *f = 0;
  p->anyChanged = 0;

  bool same = c->outputCount == p->outputCount;
  bool latencyDiffers = false;
  for (uint32_t k = 0; same && k < c->outputCount; ++k) {
    same = c->outputs[k].id == p->outputs[k].id && c->outputs[k].group == p->outputs[k].group;
    latencyDiffers = latencyDiffers || c->outputs[k].latency != p->outputs[k].latency;
  }
  if (!same || !ramp) {
    u->crossfadeActive = 0;
    retire(u->previous);
    u->previous = nullptr;
    if (!same || latencyDiffers) m_outputFormatChanged = 1;
    return false;
  }
  if (latencyDiffers) m_outputFormatChanged = 1;
  u->ramps.clear();
  u->crossfadeActive = 1;
  u->timerElapsed = 0;
  u->restartRequested = 0;
  const int32_t n = m_crossfadeSamples;
  const double x = n > 0 ? std::numbers::pi / n : 0.0;
  for (uint32_t k = 0; k < c->outputCount; ++k)
    u->ramps.add(CAudioModuleRampState{0.5, 0.5 * std::sin(kHalfPi - x), 2.0 * std::cos(x)});
  uint32_t largest = 0;
  for (uint32_t k = 0; k < c->outputCount; ++k)
    if (c->outputs[k].latency > largest) largest = c->outputs[k].latency;
  u->delayFrames = int32_t(largest) - m_inputLatency;
  if (u->delayFrames < 0) u->delayFrames = 0;
  u->rampFrames = n;
  addTimer(double(u->delayFrames + n) / m_inputSampleRate, &u->timerElapsed);
  m_updatePending = 1;
  return true;
}

void CAudioProcessTerminalBase::finishCrossfade(CAudioModuleUnit* u) {
  u->crossfadeActive = 0;
  u->ramps.clear();
  retire(u->previous);
  u->previous = nullptr;
  m_moduleListChanged = 1;
  m_outputListChanged = 1;
}

void CAudioProcessTerminalBase::crossfadeOutput(CAudioModuleUnit* u) {
  CAudioModule* c = u->current;
  CAudioModule* p = u->previous;
  if (!p) return;
  const uint32_t channels = c->outputCount;
  const int32_t frames = int32_t(m_frames);
  double* fresh[kAudioModuleMaxOutputs];
  for (uint32_t k = 0; k < channels; ++k)
    fresh[k] = m_pool->alloc(size_t(frames ? frames : 1) * sizeof(double));
  int32_t pos = 0, remaining = frames;
  while (remaining > 0) {
    int32_t n;
    if (u->delayFrames > 0) {
      n = remaining < u->delayFrames ? remaining : u->delayFrames;
      u->delayFrames -= n;
      for (uint32_t k = 0; k < channels; ++k)
        std::memcpy(fresh[k] + pos, p->outputs[k].buffer + pos, size_t(n) * sizeof(double));
    } else if (u->rampFrames > 0) {
      n = remaining < u->rampFrames ? remaining : u->rampFrames;
      u->rampFrames -= n;
      for (uint32_t k = 0; k < channels; ++k) {
        CAudioModuleRampState& r = u->ramps[int32_t(k)];
        const double* a = p->outputs[k].buffer + pos;
        const double* b = c->outputs[k].buffer + pos;
        double* y = fresh[k] + pos;
        double cc = r.c, pp = r.previous;
        for (int32_t i = 0; i < n; ++i) {
          y[i] = (cc + 0.5) * a[i] + (0.5 - cc) * b[i];
          const double next = r.factor * cc - pp;
          pp = cc;
          cc = next;
        }
        r.c = cc;
        r.previous = pp;
      }
    } else {
      n = remaining;
      for (uint32_t k = 0; k < channels; ++k)
        std::memcpy(fresh[k] + pos, c->outputs[k].buffer + pos, size_t(n) * sizeof(double));
    }
    pos += n;
    remaining -= n;
  }
  for (uint32_t k = 0; k < channels; ++k) {
    releaseAudioBuffer(&c->outputs[k].buffer);
    releaseAudioBuffer(&p->outputs[k].buffer);
    c->outputs[k].buffer = fresh[k];
  }
}

void CAudioProcessTerminalBase::rebuildOutputList() {
  m_flatCount = 0;
  for (CAudioModuleUnit* u : m_units) {
    CAudioModule* m = u->current;
    for (uint32_t k = 0; k < m->outputCount && m_flatCount < kAudioMaxLinkChannels; ++k)
      m_flatOutputs[m_flatCount++] = &m->outputs[k];
  }
}

void CAudioProcessTerminalBase::announceFormat() {
  m_outputSampleRate = m_inputSampleRate;
  rebuildOutputList();
  m_outputChannelCount = uint32_t(m_flatCount);
  for (int32_t i = 0; i < m_flatCount; ++i)
    m_outputFormat[i] = {m_flatOutputs[i]->id, m_flatOutputs[i]->group, m_flatOutputs[i]->latency};
  for (int32_t i = 0; i < m_outputs.count(); ++i)
    if (m_outputLinks[i])
      m_outputLinks[i]->setFormat(m_outputFormat, m_flatCount, m_outputSampleRate);
}

void CAudioProcessTerminalBase::rebuildModuleList() {
  m_moduleList.clear();
  for (CAudioModuleUnit* u : m_units) {
    m_moduleList.add(u->current);
    if (u->crossfadeActive && u->previous) m_moduleList.add(u->previous);
  }
}

void CAudioProcessTerminalBase::routeOutputs() {
  const int32_t links = m_outputs.count();
  for (int32_t i = 0; i < m_flatCount; ++i) {
    CAudioModuleOutput* o = m_flatOutputs[i];
    double* b = o->buffer;
    if (!b) continue;
    if (links == 0) {
      releaseAudioBuffer(b);
      continue;
    }
    audioBufferHeader(b)->useCount += uint32_t(links - 1);
    for (int32_t l = 0; l < links; ++l) {
      CAudioProcessLink* link = m_outputLinks[l];
      CAudioLinkChannel* target = link ? link->channelById(o->id) : nullptr;
      if (target)
        target->ch.buffer = b;
      else
        releaseAudioBuffer(b);
    }
  }
  for (int32_t l = 0; l < links; ++l)
    if (m_outputLinks[l]) m_outputLinks[l]->frames = m_frames;
}

namespace {
// Neighbouring modules of one type may run together (the channels of a filter in vector
// lanes); each one's output is what its own process() gives.
void runModules(CAudioModule* const* list, int32_t n) {
  for (int32_t i = 0; i < n;) i += list[i]->processGroup(list + i, n - i);
}

// Modules of terminals run together in one list; more fall back to a list per terminal.
constexpr int32_t kTogetherModules = 64;
}  // namespace

void CAudioProcessTerminalBase::finishOutputs() {
  for (CAudioModuleUnit* u : m_pending)
    if (u->crossfadeActive) crossfadeOutput(u);
  routeOutputs();
}

void CAudioProcessTerminalBase::process() {
  prepareInputs();
  if (!m_moduleList.isEmpty()) {
    for (CAudioModule* m : m_moduleList) m->frames = m_frames;
    runModules(m_moduleList.data(), m_moduleList.count());
    finishOutputs();
  }
  releaseInputs();
}

bool CAudioProcessTerminalBase::prepareTogether(CAudioProcessTerminalBase* const* terminals,
                                                int32_t n, CAudioModule** list, int32_t max,
                                                int32_t& count) {
  count = 0;
  bool fits = true;
  for (int32_t t = 0; t < n; ++t) {
    CAudioProcessTerminalBase* p = terminals[t];
    p->prepareInputs();
    for (CAudioModule* m : p->m_moduleList) {
      m->frames = p->m_frames;
      if (count < max)
        list[count++] = m;
      else
        fits = false;
    }
  }
  return fits;
}

bool CAudioProcessTerminalBase::takesInputsAsRouted() const {
  return m_changeCounter == 0 && m_delayList.isEmpty() && !m_combineJobs &&
         m_forwardList.isEmpty();
}

int32_t CAudioProcessTerminalBase::processChainTogether(CAudioProcessTerminalBase* const* terminals,
                                                       int32_t n,
                                                       CAudioProcessTerminalBase* const* next,
                                                       int32_t m, void (*between)(void*),
                                                       void* context) {
  CAudioModule* list[kTogetherModules] = {};
  int32_t count = 0;
  const bool fits = prepareTogether(terminals, n, list, kTogetherModules, count);
  bool chain = fits && count > 0;
  for (int32_t t = 0; t < n && chain; ++t)
    chain = terminals[t]->m_pending.isEmpty() && !terminals[t]->m_moduleList.isEmpty();
  for (int32_t t = 0; t < m && chain; ++t) chain = next[t]->takesInputsAsRouted();
  // leadChain makes the leads' output blocks: asked last, once nothing else stands in the way.
  if (!chain || !list[0]->leadChain(list, count)) {
    runPrepared(terminals, n, list, count, fits);
    return 1;
  }
  for (int32_t t = 0; t < n; ++t) terminals[t]->finishOutputs();
  if (between) between(context);
  CAudioModule* after[kTogetherModules] = {};
  int32_t afterCount = 0;
  const bool nextFits = prepareTogether(next, m, after, kTogetherModules, afterCount);
  bool ran[kTogetherModules] = {};
  list[0]->processChain(list, count, after, nextFits ? afterCount : 0, ran);
  for (int32_t t = 0; t < n; ++t) terminals[t]->releaseInputs();
  // The next modules the chain left, in their order.
  int32_t rest = 0;
  for (int32_t k = 0; k < afterCount && nextFits; ++k)
    if (!ran[k]) after[rest++] = after[k];
  runPrepared(next, m, after, rest, nextFits);
  return 2;
}

void CAudioProcessTerminalBase::runPrepared(CAudioProcessTerminalBase* const* terminals,
                                            int32_t n, CAudioModule* const* list, int32_t count,
                                            bool fits) {
  if (fits) {
    runModules(list, count);
  } else {
    for (int32_t t = 0; t < n; ++t)
      runModules(terminals[t]->m_moduleList.data(), terminals[t]->m_moduleList.count());
  }
  for (int32_t t = 0; t < n; ++t)
    if (!terminals[t]->m_moduleList.isEmpty()) terminals[t]->finishOutputs();
  for (int32_t t = 0; t < n; ++t) terminals[t]->releaseInputs();
}

void CAudioProcessTerminalBase::processTogether(CAudioProcessTerminalBase* const* terminals,
                                                int32_t n) {
  CAudioModule* list[kTogetherModules] = {};
  int32_t count = 0;
  const bool fits = prepareTogether(terminals, n, list, kTogetherModules, count);
  runPrepared(terminals, n, list, count, fits);
}

void CAudioProcessTerminalBase::reset() {
  CAudioProcessBase::reset();
  clearTimers();
  // A crossfade ends here. A change that came while it ran waits for a restart, and the
  // update pass has taken its flags: the module that takes over at once is made with it.
  for (CAudioModuleUnit* u : m_pending) {
    if (u->restartRequested) {
      u->restartRequested = 0;
      startCrossfade(u, false);
    } else {
      finishCrossfade(u);
    }
  }
  m_pending.clear();
  for (CAudioModuleUnit* u : m_units) u->current->reset();
  applyListChanges();
}

}  // namespace zun
