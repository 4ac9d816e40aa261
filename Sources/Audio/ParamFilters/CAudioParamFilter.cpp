#include "CAudioParamFilter.h"

#include <cmath>

#include "CAudioParamCollector.h"
#include "CAudioParamInfo.h"

namespace zun {

namespace {
constexpr const char* kPath = "Sources/Audio/CAudioParamFilter";

CError* splitNames(CObject* def, const char* attribute, CStringList& out, const char* message) {
  out.clear();
  def->getAttrString(CString(attribute)).split(out, ',', true, true);
  if (out.count() == 0)
    return CError::make(nullptr, CString(kPath), __LINE__, def->getFullName(), CString(message));
  return nullptr;
}
}  // namespace

// --- Definitions -------------------------------------------------------------------------------

CError* CAudioParamFilterDef::init() {
  if (CError* e = CObject::init()) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = splitNames(this, "src", m_sources,
                             "@zunstr_CAudioParamFilterDef_init_NoSrcParams No source parameters "
                             "defined."))
    return e;
  return splitNames(this, "dst", m_destinations,
                    "@zunstr_CAudioParamFilterDef_init_NoDstParams No destination parameters "
                    "defined.");
}

CObject* CAudioParamFilterBypassGroupSoloDef::create() {
  return poolNew<CAudioParamFilterBypassGroupSoloDef>();
}
CAudioParamFilter* CAudioParamFilterBypassGroupSoloDef::createFilter() {
  return poolNew<CAudioParamFilterBypassGroupSolo>();
}
CObject* CAudioParamFilterBypassMSDef::create() {
  return poolNew<CAudioParamFilterBypassMSDef>();
}
CAudioParamFilter* CAudioParamFilterBypassMSDef::createFilter() {
  return poolNew<CAudioParamFilterBypassMS>();
}
CObject* CAudioParamFilterBypassOSDef::create() {
  return poolNew<CAudioParamFilterBypassOSDef>();
}
CAudioParamFilter* CAudioParamFilterBypassOSDef::createFilter() {
  return poolNew<CAudioParamFilterBypassOS>();
}
CObject* CAudioParamFilterQWDef::create() {
  return poolNew<CAudioParamFilterQWDef>();
}
CAudioParamFilter* CAudioParamFilterQWDef::createFilter() {
  return poolNew<CAudioParamFilterQW>();
}

// --- Entries
// -----------------------------------------------------------------------------------------

double CAudioParamFilterEntry::read(int32_t g, int32_t e, double f) const {
  if (!values->hasFormat()) return f;
  if (g >= 0 && g < values->groupCount() && e >= 0 && e < values->elementCount(g))
    return values->groupValues(g)[int64_t{e} * values->format().elementSize];
  if (values->defaultCount() == 0) return f;
  return e >= 0 && e < values->defaultCount() ? values->defaults()[e] : values->defaults()[0];
}

// --- Filter
// --------------------------------------------------------------------------------------------

CAudioParamFilter::CAudioParamFilter() {
  pthread_mutex_init(&m_pendingLock, nullptr);
  m_deferred = CAudioParamDeferred::create(this);
}

CAudioParamFilter::~CAudioParamFilter() {
  // Off the sources first: no new run is requested once it is gone from their lists.
  if (m_attached)
    for (int32_t i = 0; i < m_sources.count(); ++i) {
      bool seen = false;
      for (int32_t k = 0; k < i; ++k) seen = seen || m_sources[k] == m_sources[i];
      if (!seen) m_sources[i]->removeFilter(this);
    }
  m_deferred->release();
  pthread_mutex_destroy(&m_pendingLock);
}

CError* CAudioParamFilter::init(CAudioParamFilterDef* def, CAudioParamCollector* collector,
                                const CStringList& sources, const CStringList& destinations) {
  m_def = def;
  m_collector = collector;
  auto fail = [](const char* message, int32_t n, int32_t required) {
    return CError::make(nullptr, CString(kPath), __LINE__, CString::empty(), CString(message),
                        CString::fromInt(n), CString::fromInt(required));
  };
  if (sources.count() < getSrcCount())
    return fail(
        "@zunstr_CAudioParamFilter_init_NotEnoughSrcParams Not enough source parameters %1 "
        "defined in the param filter (required %2).",
        sources.count(), getSrcCount());
  if (sources.count() >= 10)
    return fail(
        "@zunstr_CAudioParamFilter_init_TooManySrcParams Too many source parameters %1 "
        "defined in the param filter.",
        sources.count(), 0);
  if (destinations.count() < getDstCount())
    return fail(
        "@zunstr_CAudioParamFilter_init_NotEnoughDstParams Not enough destination "
        "parameters %1 defined in the param filter (required %2).",
        destinations.count(), getDstCount());
  if (destinations.count() >= 10)
    return fail(
        "@zunstr_CAudioParamFilter_init_TooManyDstParams Too many destination parameters "
        "%1 defined in the param filter.",
        destinations.count(), 0);
  m_sources.clear();
  m_destinations.clear();
  for (int32_t i = 0; i < sources.count(); ++i)
    m_sources.add(collector->acquireParamRemapped(sources.at(i)));
  for (int32_t i = 0; i < destinations.count(); ++i)
    m_destinations.add(collector->acquireParamRemapped(destinations.at(i)));
  return nullptr;
}

void CAudioParamFilter::update() {
  if (m_attached || !m_collector) return;
  CPtrList<CAudioParamLock> locks;
  for (CAudioParam* p : m_sources) locks.add(poolNew<CAudioParamLock>(p, nullptr));
  for (CAudioParam* p : m_destinations) locks.add(poolNew<CAudioParamLock>(p, nullptr));
  for (int32_t i = 0; i < m_sources.count(); ++i) {
    CAudioParam* source = m_sources[i];
    bool seen = false;
    for (int32_t k = 0; k < i; ++k) seen = seen || m_sources[k] == source;
    // A parameter named twice holds the filter once.
    if (!seen) source->addFilter(this, locks[i]);
  }
  m_attached = true;
  // Destinations from the last to the first, then the sources the same way.
  locks.setCapacity(0);
}

void CAudioParamFilter::sourceChanged(CAudioParamLock*, const CAudioParamChange& change,
                                      CAudioParamChangeContext*) {
  pthread_mutex_lock(&m_pendingLock);
  bool known = false;
  for (uint32_t g : m_pendingGroups) known = known || g == change.group;
  if (!known) m_pendingGroups.add(change.group);
  m_pendingSender = change.sender;
  pthread_mutex_unlock(&m_pendingLock);
  m_deferred->request(m_collector);
}

void CAudioParamFilter::runDeferred() {
  CArray<uint32_t, 8> groups;
  pthread_mutex_lock(&m_pendingLock);
  for (uint32_t g : m_pendingGroups) groups.add(g);
  m_pendingGroups.clear();
  const void* sender = m_pendingSender;
  pthread_mutex_unlock(&m_pendingLock);
  for (uint32_t g : groups) runGroup(g, sender);
}

void CAudioParamFilter::runGroup(uint32_t group, const void* sender) {
  // The whole group from element 0: the destinations follow the sources as they are now.
  CAudioParamChange change;
  change.group = group;
  change.first = 0;
  change.count = 0;
  change.truncate = 1;
  change.sender = sender;
  run(nullptr, change, nullptr);
}

void CAudioParamFilter::run(CAudioParamLock* callerLock, const CAudioParamChange& change,
                            CAudioParamChangeContext* context) {
  CPtrList<CAudioParamLock> locks;
  CArray<CAudioParamFilterEntry, 8> src, dst;
  auto lockEntry = [&](CAudioParam* p, CArray<CAudioParamFilterEntry, 8>& out) {
    CAudioParamLock* outer = callerLock && callerLock->param() == p ? callerLock : nullptr;
    locks.add(poolNew<CAudioParamLock>(p, outer));
    out.add(CAudioParamFilterEntry{p, p->info(), &p->values()});
    return p->values().hasFormat();
  };
  for (CAudioParam* p : m_sources)
    if (!lockEntry(p, src)) return;  // locks go from the last to the first
  for (CAudioParam* p : m_destinations)
    if (!lockEntry(p, dst)) return;
  CAudioParamChangeContext derived;
  derived.changeList = context ? context->changeList : nullptr;
  derived.applyNow = context ? context->applyNow : 0;
  compute(src.data(), dst.data(), change, &derived);
}

void CAudioParamFilter::writeDestination(const CAudioParamFilterEntry& dst, uint32_t group,
                                         double value, const CAudioParamChange& trigger,
                                         CAudioParamChangeContext* context) {
  CAudioParamChange r;
  r.group = group;
  r.first = 0;
  r.count = 1;
  r.truncate = 1;
  r.sender = trigger.sender;
  r.setFormat(dst.info ? dst.info->format() : dst.values->format());
  r.values = &value;
  dst.param->setValues(r, nullptr, context);
}

int32_t CAudioParamFilter::computeElement(const CAudioParamFilterEntry*, int32_t, int32_t,
                                          double*) {
  return 0;
}

void CAudioParamFilter::compute(const CAudioParamFilterEntry* src,
                                const CAudioParamFilterEntry* dst, const CAudioParamChange& change,
                                CAudioParamChangeContext* context) {
  const int32_t g = change.group == kParamAllGroups ? 0 : static_cast<int32_t>(change.group);
  int32_t n = change.count;
  if (change.truncate) {
    int32_t m = 0;
    for (int32_t k = 0; k < m_sources.count(); ++k) {
      const CAudioParamStorage& v = *src[k].values;
      if (v.hasFormat() && g < v.groupCount() && v.elementCount(g) > m) m = v.elementCount(g);
    }
    if (int64_t{m} > int64_t{change.first} + n) n = m - static_cast<int32_t>(change.first);
  }
  if (n < 0) n = 0;
  const int32_t d = m_destinations.count();
  CArray<double, 8> output;
  CArray<double, 8> scratch;
  output.setCount(d * n);
  scratch.setCount(d);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t e = static_cast<int32_t>(change.first) + i;
    const int32_t k = computeElement(src, g, e, scratch.data());
    for (int32_t j = 0; j < d; ++j) output[j * n + i] = j < k ? scratch[j] : dst[j].read(g, e, 0.0);
  }
  for (int32_t j = 0; j < d; ++j) {
    CAudioParamChange r = change;
    r.count = n;
    r.setFormat(dst[j].info ? dst[j].info->format() : dst[j].values->format());
    r.values = n > 0 ? output.data() + int64_t{j} * n : nullptr;
    dst[j].param->setValues(r, nullptr, context);
  }
}

// --- Kinds
// --------------------------------------------------------------------------------------------

void CAudioParamFilterBypassGroupSolo::compute(const CAudioParamFilterEntry* src,
                                               const CAudioParamFilterEntry* dst,
                                               const CAudioParamChange& change,
                                               CAudioParamChangeContext* context) {
  double value = 1.0;
  const CAudioParamStorage& v = *src[0].values;
  if (v.hasFormat())
    for (int32_t g = 0; g < v.groupCount(); ++g)
      if (v.elementCount(g) >= 1 && v.groupValues(g)[0] >= 0.5) {
        value = 0.0;
        break;
      }
  writeDestination(dst[0], 0, value, change, context);
}

void CAudioParamFilterBypassMS::compute(const CAudioParamFilterEntry* src,
                                        const CAudioParamFilterEntry* dst,
                                        const CAudioParamChange& change,
                                        CAudioParamChangeContext* context) {
  const int32_t g = change.group == kParamAllGroups ? 0 : static_cast<int32_t>(change.group);
  const CAudioParamStorage& v = *src[0].values;
  const int32_t n = v.hasFormat() && g < v.groupCount() ? v.elementCount(g) : 0;
  // Channels per mid/side pair; only pairs that channels name are counted.
  CArray<int32_t, 8> counters;
  bool paired = false;
  for (int32_t e = 0; e < n && !paired; ++e) {
    const int64_t k = paramRound(src[0].read(g, e, 0.0));
    if (k <= 0 || k > kParamMaxElements) continue;
    while (counters.count() < k) counters.add(0);
    paired = ++counters[static_cast<int32_t>(k - 1)] >= 2;
  }
  writeDestination(dst[0], change.group, paired ? 0.0 : 1.0, change, context);
}

double CAudioParamFilterBypassOS::bypassValue(int64_t a, int64_t b) {
  if (a != 0 && b >= 0) return a == 1 ? 1.0 : 0.0;
  return b == 0 ? 1.0 : 0.0;
}

void CAudioParamFilterBypassOS::compute(const CAudioParamFilterEntry* src,
                                        const CAudioParamFilterEntry* dst,
                                        const CAudioParamChange& change,
                                        CAudioParamChangeContext* context) {
  const int32_t signedGroup = static_cast<int32_t>(change.group);
  if (signedGroup >= 1 && change.group != kParamAllGroups) return;
  auto first = [](const CAudioParamFilterEntry& entry, double fallback) {
    const CAudioParamStorage& v = *entry.values;
    if (!v.hasFormat()) return fallback;
    if (v.groupCount() >= 1 && v.elementCount(0) >= 1) return v.groupValues(0)[0];
    return v.defaultCount() > 0 ? v.defaults()[0] : fallback;
  };
  const int64_t a = paramRound(first(src[0], 1.0));
  const int64_t b = paramRound(first(src[1], 0.0));
  writeDestination(dst[0], change.group, bypassValue(a, b), change, context);
}

CError* CAudioParamFilterQW::init(CAudioParamFilterDef* def, CAudioParamCollector* collector,
                                  const CStringList& sources, const CStringList& destinations) {
  if (CError* e = CAudioParamFilter::init(def, collector, sources, destinations))
    return CError::make(e, CString(kPath), __LINE__, CString::empty(), CString::empty());
  bool ok = false;
  const CByteBuffer text = def->getAttrString(CString("max-gain")).toUTF8();
  const double v = CString::parseDouble(reinterpret_cast<const char*>(text.data()), &ok);
  m_maxGain = ok ? v : 0.0;
  if (!ok || !(m_maxGain > 0.0))
    return CError::make(nullptr, CString(kPath), __LINE__, CString::empty(),
                        CString("@zunstr_CAudioParamFilterQW_init_InvalidValue Invalid minimum "
                                "value specified in '%1'."),
                        def->getFullName());
  return nullptr;
}

int32_t CAudioParamFilterQW::computeElement(const CAudioParamFilterEntry* src, int32_t g, int32_t e,
                                            double* out) {
  auto V = [&](int k, double f) { return src[k].read(g, e, f); };
  if (V(6, 0.0) < 0.5) {
    out[0] = V(7, 125.0);
    out[1] = V(8, 225.0);
    return 2;
  }
  constexpr double kLn10 = 2.302585092994046;
  const double t = std::fabs(20.0 * std::log(V(0, 1.0)) / kLn10) / m_maxGain;
  const double s = std::fabs(20.0 * std::log(V(1, 1.0)) / kLn10) / m_maxGain;
  // A gain of 0 is -inf dB: full range.
  const double w = std::fmax(std::fmin(1.0, t), std::fmin(1.0, s));
  out[0] = (V(3, 400.0) - V(2, 40.0)) * w + V(2, 40.0);
  out[1] = (V(5, 40.0) - V(4, 400.0)) * w + V(4, 400.0);
  return 2;
}

}  // namespace zun
