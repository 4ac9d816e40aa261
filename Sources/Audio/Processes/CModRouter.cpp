#include "CModRouter.h"

#include <atomic>
#include <cmath>

#include "CAudioBuffer.h"
#include "CAudioBuilder.h"
#include "CAudioModule.h"
#include "CAudioParam.h"
#include "CAudioParamCollector.h"
#include "CAudioParamStorage.h"
#include "CAudioProcessDefBase.h"

namespace zun {

namespace {

// Value of element e of group 0 as an integer, or false when the storage lacks it.
bool routingValue(const CAudioParamStorage* s, int32_t e, int32_t* out) {
  if (!paramHasValues(s) || s->groupCount() < 1 || e < 0 || s->elementCount(0) <= e) return false;
  const int32_t stride = s->format().elementSize > 0 ? s->format().elementSize : 1;
  *out = paramInt(s->groupValues(0)[int64_t{e} * stride]);
  return true;
}

}  // namespace

// The counts the render thread wants reported, set on the builder's thread. The groups to
// set are marked in one word, taken whole by the build; the parameter is cleared when the
// router goes (the builder frees the job after a build still running).
struct CModRouterReport final : CAudioBuildJob {
  std::atomic<CAudioParam*> param{nullptr};
  std::atomic<int32_t> counts[CModRouter::kGroups] = {};
  std::atomic<uint32_t> groups{0};

  bool isStructural() const override { return false; }
  void build() override {
    CAudioParam* p = param.load(std::memory_order_acquire);
    const uint32_t marked = groups.exchange(0, std::memory_order_acq_rel);
    if (!p) return;
    for (int32_t g = 0; g < CModRouter::kGroups; ++g)
      if (marked & (1u << g))
        p->setValue(g, nullptr, nullptr, double(counts[g].load(std::memory_order_acquire)));
  }
};

CModRouter::~CModRouter() {
  if (!m_report) return;
  m_report->param.store(nullptr, std::memory_order_release);
  CAudioBuildJob::abandon(m_report);
}

CError* CModRouter::init() {
  CAudioProcessDefBase* def = definition();
  m_isOutput = (def && def->getAttrBool("is-output")) ? 1 : 0;
  const CString name = def ? def->getAttrString("channel-counts-param") : CString();
  m_channelCounts = nullptr;
  if (!name.isEmpty() && context() && context()->collector)
    m_channelCounts = context()->collector->acquireParamRemapped(name);
  for (int32_t& r : m_reported) r = -1;
  if (m_channelCounts && !m_report) m_report = poolNew<CModRouterReport>();
  if (m_report) m_report->param.store(m_channelCounts, std::memory_order_release);
  return nullptr;
}

void CModRouter::bindParams() {
  bindParam(0, &m_routing, &m_routingMask);
  bindParam(1, &m_grouping, &m_groupingMask);
}

CAudioRoute* CModRouter::findRoute(uint32_t key) {
  for (int32_t i = 0; i < m_routeCount; ++i)
    if (m_routes[i].key == key) return &m_routes[i];
  return nullptr;
}

void CModRouter::addSource(uint32_t key, CAudioChannel* const* slot) {
  if (CAudioRoute* r = findRoute(key)) {
    if (r->sourceCount < kAudioMaxPortChannels) r->sources[r->sourceCount++] = slot;
    return;
  }
  if (m_routeCount >= kAudioMaxPortChannels) return;
  CAudioRoute& r = m_routes[m_routeCount++];
  r = {};
  r.key = key;
  r.sourceCount = 1;
  r.sources[0] = slot;
}

void CModRouter::buildRoutes() {
  m_routeCount = 0;
  CAudioProcessPort* port = port0();
  const uint32_t channels = port ? port->channelCount : 0;
  // Routing values name internal channels 1..16; anything beyond is left unrouted, so that
  // keys stay channel ids of a link.
  auto internal = [](int32_t r) { return r >= 1 && r <= kAudioMaxPortChannels; };
  if (m_isOutput) {
    const int32_t elements =
        (paramHasValues(m_routing) && m_routing->groupCount() > 0) ? m_routing->elementCount(0) : 0;
    for (int32_t e = 0; e < elements && e < kAudioMaxLinkChannels; ++e) {
      int32_t r = 0;
      if (!routingValue(m_routing, e, &r) || !internal(r)) continue;
      for (uint32_t k = 0; k < channels; ++k)
        if (port->channels[k].ch.slot == uint32_t(r - 1)) {
          addSource(uint32_t(e), &port->sources[k]);
          break;
        }
    }
  } else {
    for (uint32_t k = 0; k < channels; ++k) {
      int32_t r = 0;
      if (!routingValue(m_routing, int32_t(port->channels[k].ch.slot), &r) || !internal(r))
        continue;
      addSource(uint32_t(r - 1), &port->sources[k]);
    }
  }
  // Routes in key order: the announced format then depends on which channels there are,
  // not on which host channel feeds them (another order would rebuild every link after).
  for (int32_t i = 1; i < m_routeCount; ++i)
    for (int32_t j = i; j > 0 && m_routes[j - 1].key > m_routes[j].key; --j) {
      const CAudioRoute t = m_routes[j];
      m_routes[j] = m_routes[j - 1];
      m_routes[j - 1] = t;
    }
  m_planCount = int32_t(channels);
  for (uint32_t k = 0; k < channels; ++k) m_planSlots[k] = port->channels[k].ch.slot;
  m_single = m_multi = nullptr;
  for (int32_t i = 0; i < m_routeCount; ++i) {
    CAudioRoute& r = m_routes[i];
    r.scale = 1.0 / r.sourceCount;
    int32_t g = paramInt(readParamValue(m_grouping, 0, r.key, 0.0));
    // Groups outside the range of "grouping" count as group 0.
    r.group = (g >= 0 && g < kGroups) ? g : 0;
    CAudioRoute** head = r.sourceCount == 1 ? &m_single : &m_multi;
    r.next = *head;
    *head = &r;
  }
}

namespace {

bool sameSources(const CAudioRoute& a, const CAudioRoute& b) {
  if (a.sourceCount != b.sourceCount) return false;
  for (int32_t s = 0; s < a.sourceCount; ++s)
    if (a.sources[s] != b.sources[s]) return false;
  return true;
}

}  // namespace

void CModRouter::replanSources(CAudioRoute* routes, int32_t count) const {
  const CAudioProcessPort* port = port0();
  if (!port) return;
  for (int32_t i = 0; i < count; ++i) {
    CAudioRoute& r = routes[i];
    int32_t kept = 0;
    for (int32_t s = 0; s < r.sourceCount; ++s) {
      const ptrdiff_t was = r.sources[s] - port->sources;
      if (was < 0 || was >= m_planCount) continue;
      for (uint32_t k = 0; k < port->channelCount; ++k)
        if (port->channels[k].ch.slot == m_planSlots[was]) {
          r.sources[kept++] = &port->sources[k];
          break;
        }
    }
    r.sourceCount = kept;
  }
}

void CModRouter::startFade(const CAudioRoute* old, int32_t oldCount) {
  if (!audioPlaying() || oldCount == 0) return;
  bool changed = false;
  for (int32_t i = 0; i < m_routeCount && !changed; ++i) {
    const CAudioRoute* was = nullptr;
    for (int32_t k = 0; k < oldCount; ++k)
      if (old[k].key == m_routes[i].key) was = &old[k];
    changed = !was || !sameSources(*was, m_routes[i]);
  }
  if (!changed) return;
  // A fade still running goes on from the table it was leaving.
  if (m_fadeLeft == 0) {
    for (int32_t k = 0; k < oldCount; ++k) m_old[k] = old[k];
    m_oldCount = oldCount;
  }
  m_fadeFrames = int32_t(std::floor(kFadeSeconds * inputSampleRate() + 0.5));
  if (m_fadeFrames < 1) m_fadeFrames = 1;
  m_fadeLeft = m_fadeFrames;
}

double* CModRouter::mixSources(const CAudioRoute& r, int32_t frames) {
  double* out = nullptr;
  int32_t added = 0;
  for (int32_t s = 0; s < r.sourceCount; ++s) {
    const double* in = *r.sources[s] ? (*r.sources[s])->buffer : nullptr;
    if (!in) continue;
    if (!out) {
      out = m_pool->alloc(size_t(frames > 0 ? frames : 1) * sizeof(double));
      for (int32_t k = 0; k < frames; ++k) out[k] = 0.0;
    }
    for (int32_t k = 0; k < frames; ++k) out[k] += in[k];
    ++added;
  }
  if (out && added > 1)
    for (int32_t k = 0; k < frames; ++k) out[k] /= added;
  return out;
}

// into := the old routing's block crossed over into into's, from where the fade stands.
void CModRouter::fadeFrom(double* into, const double* from, int32_t frames) {
  const double n = double(m_fadeFrames);
  for (int32_t k = 0; k < frames; ++k) {
    const int32_t done = m_fadeFrames - m_fadeLeft + k;
    if (done >= m_fadeFrames) break;
    const double g = 0.5 - 0.5 * std::cos(M_PI * (double(done) + 0.5) / n);
    into[k] = (from ? from[k] : 0.0) * (1.0 - g) + into[k] * g;
  }
}

void CModRouter::update() {
  CAudioRoute old[kAudioMaxPortChannels];
  const int32_t oldCount = m_routeCount;
  for (int32_t i = 0; i < oldCount; ++i) old[i] = m_routes[i];
  // Source slots are positions in the port's plan: another plan (a new latency or format of
  // the input, often in the pass that brings the new routing) moves them; the tables that
  // are faded from follow their channels there.
  if (planRebuilt()) {
    replanSources(old, oldCount);
    if (m_fadeLeft > 0) replanSources(m_old, m_oldCount);
  }
  buildRoutes();
  startFade(old, oldCount);
  int32_t counts[kGroups] = {};
  CAudioChannelDesc d[kAudioMaxPortChannels];
  int32_t n = 0;
  const uint32_t latency = uint32_t(inputLatency());
  if (m_routeCount == 0) {
    d[n++] = {0, 0, latency};
    counts[0] = 1;
  } else {
    for (int32_t i = 0; i < m_routeCount; ++i) {
      d[n++] = {m_routes[i].key, uint32_t(m_routes[i].group), latency};
      ++counts[m_routes[i].group];
    }
  }
  report(counts);
  if (!holdsGroups(d, n)) announce(d, n);
}

bool CModRouter::holdsGroups(const CAudioChannelDesc* d, int32_t n) {
  m_holdingGroups = 0;
  if (n != int32_t(m_outputChannelCount)) return false;
  bool regroups = false;
  for (int32_t i = 0; i < n; ++i) {
    const CAudioChannelDesc& was = m_outputFormat[i];
    if (d[i].id != was.id || d[i].latency != was.latency) return false;
    regroups = regroups || d[i].group != was.group;
  }
  if (!regroups || !audioPlaying() || !m_context || !m_context->rateFade.fader) return false;
  // Asked in this pass's process too, so that the output stays dry while the links after
  // the router take the new groups.
  m_askFade = 1;
  if (m_context->rateFade.dry) return false;
  m_holdingGroups = 1;
  return true;
}

void CModRouter::report(const int32_t* counts) {
  if (!m_report) return;
  uint32_t changed = 0;
  for (int32_t g = 0; g < kGroups; ++g)
    if (counts[g] != m_reported[g]) {
      m_reported[g] = counts[g];
      m_report->counts[g].store(counts[g], std::memory_order_release);
      changed |= 1u << g;
    }
  if (!changed) return;
  m_report->groups.fetch_or(changed, std::memory_order_acq_rel);
  // In place (offline, the one-frame pass off the render thread, no builder): set now.
  CAudioBuilder* builder = context() ? CAudioBuilder::forOwner(context()->env) : nullptr;
  if (!builder || CAudioBuilder::building()) {
    m_report->build();
    return;
  }
  postReport();
}

void CModRouter::postReport() {
  // Marks a build already past its look leaves behind are posted by the next block.
  if (!m_report || m_report->groups.load(std::memory_order_acquire) == 0 ||
      m_report->state.load(std::memory_order_acquire) == CAudioBuildJob::kPosted)
    return;
  CAudioBuilder* builder = context() ? CAudioBuilder::forOwner(context()->env) : nullptr;
  if (builder && m_report->markPosted()) builder->post(m_report);
}

void CModRouter::process() {
  postReport();
  prepareInputs();
  if (m_askFade) {
    m_askFade = m_holdingGroups;
    askRateFade();
    // Looked at again in every pass until the output is dry.
    if (m_holdingGroups) setUpdatePending();
  }
  const int32_t frames = int32_t(m_frames);
  if (m_fadeLeft > 0 && m_routeCount > 0) {
    processFade(frames);
  } else if (m_routeCount == 0) {
    double* silent = m_pool->alloc(size_t(frames > 0 ? frames : 1) * sizeof(double));
    for (int32_t k = 0; k < frames; ++k) silent[k] = 0.0;
    handOn(0, silent, true);
  } else {
    for (CAudioRoute* r = m_single; r; r = r->next)
      if (*r->sources[0]) handOn(r->key, (*r->sources[0])->buffer, false);
    for (CAudioRoute* r = m_multi; r; r = r->next) {
      m_sum.begin(m_pool, frames, CAudioSignalCombiner::kSum, false);
      int32_t added = 0;
      for (int32_t s = 0; s < r->sourceCount; ++s)
        if (*r->sources[s] && (*r->sources[s])->buffer) {
          m_sum.add((*r->sources[s])->buffer);
          ++added;
        }
      if (added > 0) handOn(r->key, m_sum.finish(r->scale), true);
    }
  }
  setLinkFrames();
  releaseInputs();
}

void CModRouter::reset() {
  CModRoutingBase::reset();
  m_fadeLeft = 0;  // nothing heard before the next block: the new routing plays at once
  if (m_holdingGroups) setUpdatePending();
}

void CModRouter::processFade(int32_t frames) {
  for (int32_t i = 0; i < m_routeCount; ++i) {
    const CAudioRoute& r = m_routes[i];
    double* now = mixSources(r, frames);
    if (!now) continue;
    const CAudioRoute* was = nullptr;
    for (int32_t k = 0; k < m_oldCount; ++k)
      if (m_old[k].key == r.key) was = &m_old[k];
    double* from = was ? mixSources(*was, frames) : nullptr;
    fadeFrom(now, from, frames);
    if (from) releaseAudioBuffer(from);
    handOn(r.key, now, true);
  }
  m_fadeLeft = frames >= m_fadeLeft ? 0 : m_fadeLeft - frames;
}

}  // namespace zun
