#include "CModMeter.h"

#include <new>

#include "CAudioEnv.h"
#include "CAudioProcessDefBase.h"
#include "CZunMemAllocator.h"
#include "CZunMemAllocatorWarm.h"

namespace zun {

// --- Record timing --------------------------------------------------------------------------

double CModStatsModule::envVizRate() const {
  const CAudioProcessContext* c = owner ? owner->context() : nullptr;
  return (c && c->env) ? c->env->vizRate : 30.0;
}

double CModStatsModule::envTime() const {
  const CAudioProcessContext* c = owner ? owner->context() : nullptr;
  return (c && c->env) ? c->env->clock : 0.0;
}

void CModStatsModule::prepare() {
  CAudioProcessDefBase* def = owner ? owner->definition() : nullptr;
  const CString fps = def ? def->getAttrString("fps") : CString();
  m_hasFps = fps.isEmpty() ? 0 : 1;
  if (m_hasFps) {
    bool ok = false;
    const double v = fps.isWide() ? CString::parseDouble(fps.wideData(), &ok)
                                  : CString::parseDouble(fps.narrowData(), &ok);
    m_fps = ok ? v : 30.0;
  }
}

void CModStatsModule::init() {
  if (m_hasFps) {
    m_rate = m_fps;
    m_ownRate = 1;
  } else {
    m_rate = envVizRate();
    m_ownRate = 0;
  }
  const CAudioProcessContext* c = owner ? owner->context() : nullptr;
  m_source = (c && c->vizCollector) ? c->vizCollector->acquireSource(owner->fullName()) : nullptr;
  m_active = 0;
}

void CModStatsModule::reset() {
  if (!m_active) return;
  m_clock.restart(sampleRate, m_rate, envTime());
  configure();
}

void CModStatsModule::process() {
  if (!m_active) return;
  const CAudioProcessContext* c = owner ? owner->context() : nullptr;
  CAudioVizCollector* collector = c ? c->vizCollector : nullptr;
  int32_t position = 0;
  int32_t n = int32_t(frames);
  while (n > 0) {
    bool due = false;
    const int32_t segment = m_clock.nextSegment(n, due);
    analyse(position, segment);
    position += segment;
    n -= segment;
    if (!due) break;
    if (collector && m_source) {
      if (CAudioVizData* record = createRecord()) {
        const CAudioChannel* ch = inputChannel(0);
        record->channelIndex = ch ? ch->slot : 0;
        record->groupIndex = group;
        record->bandIndex = element;
        record->time = m_clock.recordStamp();
        collector->putData(m_source, record);
      }
    }
    if (!m_ownRate) m_rate = envVizRate();
    m_clock.setRate(m_rate);
  }
}

// --- Measurement ---------------------------------------------------------------------------

CModMeterModule::~CModMeterModule() {
  releaseAudioBuffer(&m_peakRing);
  releaseAudioBuffer(&m_loudRing);
}

void CModMeterModule::prepare() {
  CModStatsModule::prepare();
  CAudioProcessDefBase* def = owner ? owner->definition() : nullptr;
  m_kind.isDiff = def && def->getAttrBool("is-diff");
  m_kind.isCompression = def && def->getAttrBool("is-compression");
  m_kind.isInverted = def && def->getAttrBool("is-inverted");
}

void CModMeterModule::bindParams() {
  for (int32_t i = 0; i < 11; ++i) regParam(i, m_params[i]);
}

void CModMeterModule::update() {
  bool restart = forcedUpdate();
  for (int32_t i : {0, 1, 3, 4, 5, 7, 8, 9, 10})
    if (m_params[i].changed) restart = true;
  if (restart) {
    owner->findPortChannels(&m_second, &inputs[0], 1, 1);
    m_active = 1;
    if (outputCount != 0) {
      outputCount = 0;  // no audio leaves the meter
      markOutputFormatChanged();
    }
    reset();
    return;  // configure read the gains too
  }
  if (m_params[2].changed || m_params[6].changed)
    m_stats.setGains(paramValue(m_params[2], 1.0), paramValue(m_params[6], 1.0));
}

bool CModMeterModule::ensureRing(double** ring, uint32_t n) {
  if (n > kMeterMaxRingEntries) return false;
  if (*ring && audioBufferHeader(*ring)->capacity / sizeof(double) >= n) return true;
  releaseAudioBuffer(ring);
  *ring = pool->alloc(size_t(n ? n : 1) * sizeof(double));
  return true;
}

void CModMeterModule::configure() {
  CMeterParams p;
  p.peakTime = paramValue(m_params[0], 1.0);
  p.rmsTime = paramValue(m_params[1], 0.15);
  p.gain = paramValue(m_params[2], 1.0);
  p.biasTime = paramValue(m_params[3], 1.0);
  p.useBias = paramFlag(paramValue(m_params[4], 0.0));
  p.release = paramValue(m_params[5], 0.0);
  p.peakGain = paramValue(m_params[6], 1.0);
  p.rmsTime2 = paramValue(m_params[7], 0.15);
  p.release2 = paramValue(m_params[8], 0.0);
  p.useTime2 = paramFlag(paramValue(m_params[9], 0.0));
  p.loudness = paramFlag(paramValue(m_params[10], 0.0));
  const uint32_t peak = CMeterStats::peakEntries(p, sampleRate);
  const bool loud = p.loudness && !m_kind.isDiff && !m_kind.isCompression;
  const uint32_t loudN = loud ? CMeterStats::loudnessEntries(p, sampleRate) : 0;
  m_configured = ensureRing(&m_peakRing, peak) && (!loud || ensureRing(&m_loudRing, loudN));
  if (m_configured) {
    const uint32_t peakCap = uint32_t(audioBufferHeader(m_peakRing)->capacity / sizeof(double));
    const uint32_t loudCap =
        m_loudRing ? uint32_t(audioBufferHeader(m_loudRing)->capacity / sizeof(double)) : 0;
    m_configured =
        m_stats.configure(m_kind, p, sampleRate, m_peakRing, peakCap, m_loudRing, loudCap);
  }
}

void CModMeterModule::analyse(int32_t position, int32_t count) {
  // Parameters that ask for unbounded windows leave the meter without records.
  if (!m_configured) return;
  const double* x = input(0);
  if (!x) return;
  const double* y = (m_second && *m_second) ? (*m_second)->buffer : nullptr;
  if (!y) y = inputCount > 1 ? input(1) : x;
  if (!y) y = x;
  m_stats.analyse(x + position, y + position, count);
}

CAudioVizData* CModMeterModule::createRecord() {
  if (!m_configured) return nullptr;
  const CMeterValues v = m_stats.values();
  // Made on the render thread from warm memory only: when the editor is slow to take the
  // records back (a loaded machine), one the pool has no free block for is dropped and the
  // next one shows, instead of a system allocation.
  void* block = poolTakeWarm(sizeof(CAudioVizDataMeter));
  if (!block) return nullptr;
  auto* record = new (block) CAudioVizDataMeter();
  record->level = v.level;
  record->peak = v.peak;
  return record;
}

}  // namespace zun
