#include "CModRateChanger.h"

#include <algorithm>
#include <cmath>

#include "CZunMemAllocator.h"
#include "SignalOps.h"

namespace zun {

void CModRateChanger::announce(double factor, uint32_t latency) {
  m_outputSampleRate = m_inputSampleRate * factor;
  CAudioProcessPort* port = m_port0;
  const uint32_t n = port ? port->channelCount : 0;
  for (uint32_t k = 0; k < n; ++k)
    m_outputFormat[k] = {port->channels[k].ch.slot, port->channels[k].ch.group, latency};
  m_outputChannelCount = n;
  for (int32_t i = 0; i < m_outputs.count(); ++i)
    if (m_outputLinks[i])
      m_outputLinks[i]->setFormat(m_outputFormat, int32_t(n), m_outputSampleRate);
  m_keptCount = n;
  for (uint32_t k = 0; k < n; ++k) m_kept[k] = port->sources[k];
}

void CModRateChanger::handOut(uint32_t k, double* out, uint32_t frames) {
  const int32_t links = m_outputs.count();
  if (links == 0) {
    releaseAudioBuffer(out);
    return;
  }
  audioBufferHeader(out)->useCount += uint32_t(links - 1);
  for (int32_t l = 0; l < links; ++l) {
    CAudioProcessLink* link = m_outputLinks[l];
    CAudioLinkChannel* target = link ? link->channelById(m_outputFormat[k].id) : nullptr;
    if (target) {
      target->ch.buffer = out;
    } else {
      releaseAudioBuffer(out);
    }
    if (link) link->frames = frames;
  }
}

// --- Decimator ---------------------------------------------------------------------------

CModDecimator::~CModDecimator() {
  clearDelays();
}

void CModDecimator::clearDelays() {
  for (int32_t i = m_delays.count() - 1; i >= 0; --i) poolDelete(m_delays[i]);
  m_delays.clear();
}

void CModDecimator::reset() {
  CAudioProcessBase::reset();
  for (CDSPModDelay* d : m_delays) d->reset();
}

void CModDecimator::update() {
  if (!m_planRebuilt) return;
  const uint32_t in = uint32_t(m_inputLatency < 0 ? 0 : m_inputLatency);
  announce(0.5, (in + (in & 1u)) / 2u);
  clearDelays();
  if (decimatorKeptParity(in) == 0 || m_keptCount == 0) return;
  // An odd latency: one more sample of delay first, so that the kept samples sit at even
  // positions of the latency-compensated signal.
  const double xf = 0.015 * m_inputSampleRate;
  const int32_t crossfade = int32_t(xf >= 0 ? std::floor(xf + 0.5) : -std::floor(0.5 - xf));
  for (uint32_t k = 0; k < m_keptCount; ++k) {
    auto* d = poolNew<CDSPModDelay>();
    d->init(m_pool, 512, crossfade, false, 0);
    d->setTap(1, 0.5);
    m_delays.add(d);
  }
}

bool CModDecimator::heldHereAlone(uint32_t k) const {
  const double* x = m_kept[k]->buffer;
  if (audioBufferHeader(x)->useCount != 1) return false;
  for (uint32_t j = 0; j < m_keptCount; ++j)
    if (j != k && m_kept[j] && m_kept[j]->buffer == x) return false;
  return true;
}

void CModDecimator::process() {
  prepareInputs();
  const uint32_t f = m_frames;
  const uint32_t g = f / 2;
  for (uint32_t k = 0; k < m_keptCount; ++k) {
    const double* x = m_kept[k] ? m_kept[k]->buffer : nullptr;
    double* out;
    if (!x) {
      out = m_pool->alloc(size_t(g ? g : 1) * sizeof(double));
      for (uint32_t i = 0; i < g; ++i) out[i] = 0.0;
    } else if (int32_t(k) < m_delays.count()) {
      out = m_pool->alloc(size_t(f ? f : 1) * sizeof(double));
      CDSPModDelay* d = m_delays[int32_t(k)];
      if (d->primePending()) d->clearPrimePending();
      d->process(x, out, int32_t(f));
      signalTakeEven(out, out, int32_t(g));
    } else if (heldHereAlone(k)) {
      // The kept samples move down in the block itself, which goes on.
      out = m_kept[k]->buffer;
      signalTakeEven(out, out, int32_t(g));
      retainAudioBuffer(out);
    } else {
      out = m_pool->alloc(size_t(g ? g : 1) * sizeof(double));
      signalTakeEven(x, out, int32_t(g));
    }
    handOut(k, out, g);
  }
  releaseInputs();
}

// --- Interpolator ------------------------------------------------------------------------

void CModInterpolator::update() {
  if (!m_planRebuilt) return;
  const uint32_t in = uint32_t(m_inputLatency < 0 ? 0 : m_inputLatency);
  announce(2.0, in * 2u);
}

void CModInterpolator::process() {
  prepareInputs();
  const uint32_t f = m_frames;
  for (uint32_t k = 0; k < m_keptCount; ++k) {
    const double* x = m_kept[k] ? m_kept[k]->buffer : nullptr;
    double* out = m_pool->alloc(size_t(f ? 2 * f : 1) * sizeof(double));
    if (x)
      signalStuffZeros(x, 2.0, out, int32_t(f));
    else
      std::fill(out, out + 2 * f, 0.0);
    handOut(k, out, 2 * f);
  }
  releaseInputs();
}

// --- Definitions -------------------------------------------------------------------------

CObject* CModDecimatorDef::create() {
  return poolNew<CModDecimatorDef>();
}

CAudioProcessBase* CModDecimatorDef::newProcess() {
  return poolNew<CModDecimator>();
}

CObject* CModInterpolatorDef::create() {
  return poolNew<CModInterpolatorDef>();
}

CAudioProcessBase* CModInterpolatorDef::newProcess() {
  return poolNew<CModInterpolator>();
}

}  // namespace zun
