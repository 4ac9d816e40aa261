// Per-block input work of every process: the input plan, latency alignment, combination
// of channels that arrive more than once, forwarding of ports, the update pass and timers.

#include <cmath>

#include "CAudioEnv.h"
#include "CAudioParam.h"
#include "CAudioParamChange.h"
#include "CAudioProcessBase.h"
#include "CAudioProcessDefBase.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {
constexpr double kAlignCrossfadeSeconds = 0.015;
constexpr int32_t kTimerChunk = 32;
}  // namespace

void CAudioProcessBase::prepareInputs() {
  m_frames = m_inputList.isEmpty() ? 0 : m_inputList[0]->frames;
  if (m_changeCounter > 0 && rebuildInputPlan()) {
    m_planRebuilt = 1;
    m_forceAllChanged = 1;
    runUpdatePass();
  } else if (m_updatePending) {
    runUpdatePass();
  }

  // Latency alignment: in place on a block held alone, else into a fresh block.
  for (CAudioDelayRecord* d : m_delayList) {
    CAudioLinkChannel* c = d->channel;
    double* in = c->ch.buffer;
    if (!in) continue;
    if (d->delay.primePending()) {
      if (d->delay.primesWithFirst()) {
        if (m_frames > 0) {
          d->delay.setFillValue(in[0]);
          d->delay.clearPrimePending();
        }
      } else {
        d->delay.clearPrimePending();
      }
    }
    if (audioBufferHeader(in)->useCount == 1) {
      d->delay.process(in, in, int32_t(m_frames));
    } else {
      double* out = m_pool->alloc(size_t(m_frames ? m_frames : 1) * sizeof(double));
      d->delay.process(in, out, int32_t(m_frames));
      releaseAudioBuffer(in);
      c->ch.buffer = out;
    }
  }

  combineJobs();

  for (const CForward& f : m_forwardList) {
    CAudioProcessPort* port = f.port;
    for (uint32_t k = 0; k < port->channelCount; ++k) {
      double* buffer = port->sources[k] ? port->sources[k]->buffer : nullptr;
      CAudioLinkChannel* target = f.link->channelById(port->channels[k].ch.slot);
      if (!buffer || !target) continue;
      retainAudioBuffer(buffer);
      target->ch.buffer = buffer;
    }
    f.link->frames = m_frames;
  }
  m_played = 1;
}

void CAudioProcessBase::combineJobs() {
  const int32_t mode = comboMode();
  const CAudioSignalCombiner::Kind kind =
      mode == kComboMaximum ? CAudioSignalCombiner::kMaximum : CAudioSignalCombiner::kSum;
  int32_t top = m_sourceStack.count();
  for (CAudioPortChannel* job = m_combineJobs; job; job = job->nextJob) {
    m_combiner.begin(m_pool, int32_t(m_frames), kind, false);
    const int32_t n = int32_t(job->sourceCount);
    for (int32_t i = 0; i < n && top > 0; ++i) {
      const CAudioChannel* source = m_sourceStack[--top];
      if (source->buffer) m_combiner.add(source->buffer);
    }
    const double scale = (mode == kComboAverage && n > 0) ? 1.0 / double(n) : 1.0;
    if (mode == kComboAverage) {
      double* out = nullptr;
      combineSignals(&out, m_combiner, scale);
      job->ch.buffer = out;
    } else {
      job->ch.buffer = m_combiner.finish(1.0);
    }
  }
}

void CAudioProcessBase::dropInputs() {
  for (CAudioProcessLink* link : m_inputList)
    for (uint32_t i = 0; i < link->channelCount; ++i) {
      releaseAudioBuffer(&link->channels[i].ch.buffer);
      link->channels[i].ch.buffer = nullptr;
    }
}

void CAudioProcessBase::releaseInputs() {
  for (CAudioPortChannel* job = m_combineJobs; job; job = job->nextJob)
    releaseAudioBuffer(&job->ch.buffer);
  for (CAudioProcessLink* link : m_inputList)
    for (uint32_t i = 0; i < link->channelCount; ++i)
      releaseAudioBuffer(&link->channels[i].ch.buffer);
}

bool CAudioProcessBase::rebuildInputPlan() {
  m_changeCounter = 0;
  const double oldRate = m_inputSampleRate;
  const int32_t oldLatency = m_inputLatency;
  m_inputLatency = 0;
  m_combineJobs = nullptr;
  m_sourceStack.clear();
  bool changed = false;
  bool firstLink = true;

  for (int32_t p = 0; p < m_ports.count();) {
    CAudioProcessPort* port = m_ports[p];
    if (port != m_port0 && port->links.isEmpty() && port->forwards.isEmpty()) {
      poolDelete(port);
      m_ports.removeAt(p);
      changed = true;
      continue;
    }
    // Sources per slot, in link order.
    int32_t counts[kAudioMaxPortChannels] = {};
    CAudioChannel* firstSource[kAudioMaxPortChannels] = {};
    for (CAudioProcessLink* link : port->links) {
      if (firstLink) {
        m_inputSampleRate = link->sampleRate;
        firstLink = false;
      }
      for (uint32_t i = 0; i < link->channelCount; ++i) {
        CAudioLinkChannel& c = link->channels[i];
        if (c.bus != int32_t(link->bus)) continue;
        if (int32_t(c.ch.latency) > m_inputLatency) m_inputLatency = int32_t(c.ch.latency);
        if (counts[c.ch.slot]++ == 0) firstSource[c.ch.slot] = &c.ch;
      }
    }
    uint32_t count = 0;
    for (uint32_t slot = 0; slot < uint32_t(kAudioMaxPortChannels); ++slot) {
      if (counts[slot] == 0) continue;
      CAudioPortChannel& pc = port->channels[count];
      const uint32_t group = firstSource[slot]->group;
      if (pc.ch.slot != slot || pc.ch.group != group) {
        ++port->formatCounter;
        changed = true;
      }
      pc.ch.slot = slot;
      pc.ch.group = group;
      pc.sourceCount = uint32_t(counts[slot]);
      if (counts[slot] == 1) {
        port->sources[count] = firstSource[slot];
      } else {
        port->sources[count] = &pc.ch;
        pc.nextJob = m_combineJobs;
        m_combineJobs = &pc;
        for (CAudioProcessLink* link : port->links)
          for (uint32_t i = 0; i < link->channelCount; ++i) {
            CAudioLinkChannel& c = link->channels[i];
            if (c.bus == int32_t(link->bus) && c.ch.slot == slot) m_sourceStack.add(&c.ch);
          }
      }
      ++count;
    }
    for (uint32_t i = count; i < port->channelCount; ++i) {
      port->channels[i].ch.slot = kAudioSlotUnassigned;
      port->sources[i] = nullptr;
    }
    if (count != port->channelCount) {
      ++port->formatCounter;
      changed = true;
    }
    port->channelCount = count;
    ++p;
  }

  for (CAudioProcessPort* port : m_ports)
    for (uint32_t i = 0; i < port->channelCount; ++i)
      port->channels[i].ch.latency = uint32_t(m_inputLatency);

  const bool rateChanged = m_inputSampleRate != oldRate;
  const bool latencyChanged = m_inputLatency != oldLatency;
  bool passed = false;
  for (CAudioProcessPort* port : m_ports) {
    if (!rateChanged && !latencyChanged && port->formatCounter == 0) continue;
    port->formatCounter = 0;
    for (const CAudioPortForward& f : port->forwards)
      f.link->setFormat(port->channels, int32_t(port->channelCount), m_inputSampleRate);
    passed = true;
  }
  if (passed) updateOutputList();
  rebuildDelayRecords(rateChanged);
  return rateChanged || changed || latencyChanged;
}

bool CAudioProcessBase::audioPlaying() const {
  return m_context && m_context->env && !m_context->env->unrendered;
}

bool CAudioProcessBase::fadesRateChanges() const {
  if (!m_context || !m_context->env) return false;
  return !m_context->env->unrendered ||
         m_context->env->offline.load(std::memory_order_relaxed) == 0;
}

bool CAudioProcessBase::askRateFade() {
  if (!fadesRateChanges()) return false;
  m_context->rateFade.ask(m_context->env->clock);
  return true;
}

int32_t CAudioProcessBase::alignCrossfadeFrames() const {
  return int32_t(std::floor(m_inputSampleRate * kAlignCrossfadeSeconds + 0.5));
}

namespace {
// The delay that aligns channel c with the latest input.
int32_t alignmentOf(const CAudioLinkChannel& c, int32_t inputLatency) {
  const int32_t d = inputLatency - int32_t(c.ch.latency);
  return d > 0 ? d : 0;
}
}  // namespace

void CAudioProcessBase::rebuildDelayRecords(bool makeNew) {
  const bool prime = m_definition && m_definition->isCompInput();
  const int32_t crossfade = alignCrossfadeFrames();
  // Where asked, a process that has played audio at this rate glides into an alignment it
  // did not have and out of one it no longer needs; new processes and new rates start
  // aligned. While it holds its alignment, the delays stay where they are (new ones at 0).
  const bool glide =
      m_played && !makeNew && !prime && glidesAlignment() && audioPlaying();
  const bool hold = glide && holdsAlignment();
  m_delayList.clear();
  for (CAudioProcessPort* port : m_ports)
    for (CAudioProcessLink* link : port->links) {
      int32_t k = 0;
      for (uint32_t i = 0; i < link->channelCount; ++i) {
        CAudioLinkChannel& c = link->channels[i];
        if (c.bus != int32_t(link->bus)) continue;
        const int32_t d = alignmentOf(c, m_inputLatency);
        CAudioDelayRecord* record = k < link->delays.count() ? link->delays[k] : nullptr;
        if (d == 0 && !(m_keepsZeroDelayLines && port != m_port0) &&
            (!glide || !record || record->slot != c.ch.slot))
          continue;
        if (!record || makeNew) {
          poolDelete(record);
          record = poolNew<CAudioDelayRecord>();
          record->delay.init(m_pool, kDelayBlockFrames, crossfade, prime, crossfade);
          if (glide) {
            record->delay.setTap(0, 0.5);
            record->delay.clearPrimePending();
          }
          if (k < link->delays.count())
            link->delays[k] = record;
          else
            link->delays.add(record);
          record->slot = c.ch.slot;
          record->group = c.ch.group;
        } else if (record->slot != c.ch.slot) {
          // Another channel's history; another group keeps the channel's own signal.
          record->delay.reset();
        }
        record->slot = c.ch.slot;
        record->group = c.ch.group;
        record->channel = &c;
        if (!hold) record->delay.setTap(d, 0.5);
        m_delayList.add(record);
        ++k;
      }
      for (int32_t j = link->delays.count() - 1; j >= k; --j) poolDelete(link->delays[j]);
      if (link->delays.count() > k) link->delays.setCount(k);
    }
}

void CAudioProcessBase::keepZeroDelayLines() {
  if (m_keepsZeroDelayLines) return;
  m_keepsZeroDelayLines = 1;
  rebuildDelayRecords(false);
}

void CAudioProcessBase::realignDelays() {
  for (CAudioDelayRecord* d : m_delayList)
    d->delay.setTap(alignmentOf(*d->channel, m_inputLatency), 0.5);
}

void CAudioProcessBase::runUpdatePass() {
  const bool forced = m_forceAllChanged != 0;
  if (forced) {
    for (CAudioParamChangeSlot* s = m_changeSlots; s; s = s->nextOfProcess) *s->mask = 0xFFFFFFFFu;
    for (uint32_t* mask : m_localMasks) *mask = 0xFFFFFFFFu;
  }
  // Timers: an expired one sets its flag and returns to the free list.
  const double step = m_inputSampleRate > 0.0 ? double(m_frames) / m_inputSampleRate : 0.0;
  CAudioTimer* previous = nullptr;
  for (CAudioTimer* t = m_timerHead; t;) {
    CAudioTimer* next = t->next;
    if (t->remaining <= 0.0) {
      *t->flag = 1;
      if (previous)
        previous->next = next;
      else
        m_timerHead = next;
      if (m_timerTail == t) m_timerTail = previous;
      t->next = m_freeTimers;
      m_freeTimers = t;
    } else {
      t->remaining -= step;
      previous = t;
    }
    t = next;
  }
  update();
  if (forced) {
    m_forceAllChanged = 0;
    for (uint32_t* mask : m_localMasks) *mask = 0;
  }
  for (CAudioParamChangeSlot* s = m_changeSlots; s; s = s->nextOfProcess) *s->mask = 0;
  m_planRebuilt = 0;
  m_updatePending = m_timerHead ? 1 : 0;
}

void CAudioProcessBase::reserveTimers() {
  if (m_freeTimers) return;
  auto* chunk =
      static_cast<CAudioTimer*>(CZunMemAllocator::alloc(sizeof(CAudioTimer) * kTimerChunk));
  m_timerChunks.add(chunk);
  for (int32_t i = 0; i < kTimerChunk; ++i) {
    chunk[i].next = m_freeTimers;
    m_freeTimers = &chunk[i];
  }
}

void CAudioProcessBase::addTimer(double seconds, uint8_t* flag) {
  reserveTimers();
  CAudioTimer* t = m_freeTimers;
  m_freeTimers = t->next;
  t->remaining = seconds;
  t->flag = flag;
  t->next = nullptr;
  if (m_timerTail)
    m_timerTail->next = t;
  else
    m_timerHead = t;
  m_timerTail = t;
}

void CAudioProcessBase::clearTimers() {
  while (CAudioTimer* t = m_timerHead) {
    m_timerHead = t->next;
    t->next = m_freeTimers;
    m_freeTimers = t;
  }
  m_timerTail = nullptr;
  m_updatePending = 0;
}

}  // namespace zun
